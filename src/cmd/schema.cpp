#include "cmd/schema.h"

#include <algorithm>

#include "catalog/catalog.h"
#include "cli/completion_candidates.h"
#include "clierrors/clierrors.h"
#include "cmd/output.h"
#include "schema/schema.h"
#include "text/quoting.h"

namespace cmd {

std::unique_ptr<cli::Command> NewSchemaCmd(const Session& session) {
  auto schema = std::make_unique<cli::Command>("schema <command>", "Print machine-readable command schema");
  schema->Args = cli::ArgRule::Exact(1);
  schema->ArgCompletions = cli::FirstArgCandidates(catalog::Names(schema::SchemaNames()));
  schema->Run = [&session](const cli::Invocation& invocation) { RunSchema(session, invocation.Args.front()); };
  return schema;
}

void RunSchema(const Session& session, const std::string& name) {
  const std::span<const schema::NamedSchema> schemas = schema::Schemas();
  const auto found = std::find_if(schemas.begin(), schemas.end(),
                                  [&](const schema::NamedSchema& named) { return named.Name == name; });
  if (found == schemas.end()) {
    throw clierrors::Validation("unknown_schema", "unknown schema " + text::Quote(name), "command",
                                "use " + catalog::Alternatives(schema::SchemaNames()));
  }
  const schema::CommandSchema described = found->Build();
  PrintJSON(session.Output, [&](json::Writer& w) { schema::WriteJSON(w, described); });
}

}  // namespace cmd
