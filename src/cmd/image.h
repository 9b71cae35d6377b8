#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cmd/session.h"
#include "oxlen/media_input.h"

namespace cmd {

// The option values of one `image generate` run.
struct ImageGenerateOptions {
  std::string Prompt;
  std::string Size;
  std::string Model;
  // In command-line order, one per --image.
  std::vector<std::string> Images;
};

// `image` with generate, run in session.
std::unique_ptr<cli::Command> NewImageCmd(const Session& session);
std::unique_ptr<cli::Command> NewImageGenerateCmd(const Session& session);

// Generates or edits an image and prints the result URLs.
void RunImageGenerate(const Session& session, const ImageGenerateOptions& options);

// The --image values as the service takes them, in the same order: URLs and
// data URIs unchanged, local files opened to be sent as data URIs. The first
// file that cannot be opened stops it with a FileIO error; later inputs are
// not opened.
std::vector<oxlen::MediaInput> NormalizeInputs(const std::vector<std::string>& inputs);

}  // namespace cmd
