#pragma once

#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/session.h"

namespace cmd {

std::unique_ptr<cli::Command> NewSchemaCmd(const Session& session);

// Prints the schema of that name (one of schema::Schemas()) as JSON.
void RunSchema(const Session& session, const std::string& name);

}  // namespace cmd
