#include "cmd/schema.h"

#include <stdexcept>

namespace cmd {

std::unique_ptr<cli::Command> newSchemaCmd() {
  auto schema = std::make_unique<cli::Command>("schema <command>", "Print machine-readable command schema");
  schema->Args = cli::ArgRule::Exact(1);
  schema->Run = [](const cli::Invocation& invocation) { runSchema(invocation.args.front()); };
  return schema;
}

void runSchema(const std::string& /*name*/) { throw std::runtime_error("oxlen schema is not available yet"); }

}  // namespace cmd
