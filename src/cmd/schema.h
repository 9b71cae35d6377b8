#pragma once

#include <memory>
#include <string>

#include "cli/command.h"

namespace cmd {

std::unique_ptr<cli::Command> NewSchemaCmd();

// Prints the schema of that name (one of schema::Schemas()) as JSON.
void RunSchema(const std::string& name, const cli::Output& output);

}  // namespace cmd
