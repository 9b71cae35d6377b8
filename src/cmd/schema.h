#pragma once

#include <memory>
#include <string>

#include "cli/command.h"

namespace cmd {

std::unique_ptr<cli::Command> newSchemaCmd();

// Prints the schema named "image.generate" or "video.generate" as JSON.
void runSchema(const std::string& name, const cli::Output& output);

}  // namespace cmd
