#include "cmd/schema.h"

#include "cli/completion_candidates.h"
#include "clierrors/clierrors.h"
#include "cmd/output.h"
#include "schema/schema.h"
#include "text/quoting.h"

namespace cmd {

std::unique_ptr<cli::Command> NewSchemaCmd() {
  auto schema = std::make_unique<cli::Command>("schema <command>", "Print machine-readable command schema");
  schema->Args = cli::ArgRule::Exact(1);
  schema->ArgCompletions = cli::FirstArgCandidates({"image.generate", "video.generate"});
  schema->Run = [](const cli::Invocation& invocation) { RunSchema(invocation.Args.front(), invocation.Output); };
  return schema;
}

void RunSchema(const std::string& name, const cli::Output& output) {
  schema::CommandSchema described;
  if (name == "image.generate") {
    described = schema::ImageGenerate();
  } else if (name == "video.generate") {
    described = schema::VideoGenerate();
  } else {
    throw clierrors::Validation("unknown_schema", "unknown schema " + text::Quote(name), "command",
                                "use image.generate or video.generate");
  }
  PrintJSON(output, [&](json::Writer& w) { schema::WriteJSON(w, described); });
}

}  // namespace cmd
