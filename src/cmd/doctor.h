#pragma once

#include <memory>

#include "cli/command.h"

namespace cmd {

std::unique_ptr<cli::Command> newDoctorCmd();

// Reports the API key, the base URL and (unless offline) whether the base
// URL answers, as JSON on standard output.
void runDoctor(bool offline, const cli::Output& output);

}  // namespace cmd
