#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"

namespace cmd {

// The option values of one `image generate` run.
struct imageGenerateOptions {
  std::string Prompt;
  std::string Size;
  std::string Model;
  // In command-line order, one per --image.
  std::vector<std::string> Images;
};

// `image` with generate.
std::unique_ptr<cli::Command> newImageCmd();
std::unique_ptr<cli::Command> newImageGenerateCmd();

// Generates or edits an image and prints the result URLs.
void runImageGenerate(const imageGenerateOptions& options);

}  // namespace cmd
