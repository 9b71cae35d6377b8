#include "cmd/image.h"

#include <stdexcept>

namespace cmd {

std::unique_ptr<cli::Command> newImageCmd() {
  auto image = std::make_unique<cli::Command>("image", "Generate Oxlen images");
  image->Add(newImageGenerateCmd());
  return image;
}

std::unique_ptr<cli::Command> newImageGenerateCmd() {
  auto generate = std::make_unique<cli::Command>("generate", "Generate or edit an image and print result URL(s)");
  auto options = std::make_shared<imageGenerateOptions>();
  cli::OptionSet& flags = generate->LocalOptions();
  flags.Text(&options->Prompt, "prompt", "", "Text prompt or image editing instruction");
  flags.Text(&options->Size, "size", "1024x768", "Output image size");
  flags.Text(&options->Model, "model", "oxlen-image-2.1-flash",
             "Image model: oxlen-image-2.1-flash or oxlen-image-2.0-flash");
  flags.List(&options->Images, "image", {}, "Optional image URL, Data URI, or local path (repeatable)");
  generate->Run = [options](const cli::Invocation&) { runImageGenerate(*options); };
  return generate;
}

void runImageGenerate(const imageGenerateOptions& /*options*/) {
  throw std::runtime_error("oxlen image generate is not available yet");
}

}  // namespace cmd
