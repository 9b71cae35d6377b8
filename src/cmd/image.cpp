#include "cmd/image.h"

#include <system_error>
#include <utility>

#include "catalog/catalog.h"
#include "cli/completion_candidates.h"
#include "clierrors/clierrors.h"
#include "cmd/output.h"
#include "cmd/service.h"
#include "oxlen/media_input.h"
#include "oxlen/records.h"
#include "text/quoting.h"

namespace cmd {

namespace {

// The whole command: long enough for the one exchange, which the client caps at 60 seconds.
constexpr std::int64_t imageGenerateSeconds = 360;

// Stops at the first failure: an empty prompt together with an unknown model reports only the
// prompt. Runs before any input file is opened.
void validateImageOptions(const ImageGenerateOptions& options) {
  if (options.Prompt.empty()) {
    throw clierrors::Validation("missing_required_flag", "missing --prompt", "--prompt",
                                "pass --prompt with the image instruction");
  }
  // The option has a default, so on the command line this takes an explicit empty value, as in
  // --size "". Other size text passes through unchecked here.
  if (options.Size.empty()) {
    throw clierrors::Validation("missing_required_flag", "missing --size", "--size",
                                "pass --size, for example " + std::string(catalog::DefaultImageSize));
  }
  if (!catalog::Contains(catalog::ImageModels, options.Model)) {
    throw clierrors::Validation("invalid_model", "unsupported image model " + text::Quote(options.Model), "--model",
                                "use " + catalog::Alternatives(catalog::ImageModels));
  }
}

oxlen::ImageRequest buildImageRequest(const ImageGenerateOptions& options, std::vector<oxlen::MediaInput> images) {
  oxlen::ExtraBodyMap extra;
  extra["response_format"] = "url";
  // With no --image the entry is left out altogether, not sent as an empty list.
  if (!images.empty()) extra["image"] = std::move(images);
  return oxlen::ImageRequest{options.Model, options.Prompt, options.Size, std::move(extra)};
}

}  // namespace

std::vector<oxlen::MediaInput> NormalizeInputs(const std::vector<std::string>& inputs) {
  try {
    return oxlen::OpenMediaInputs(inputs);
  } catch (const std::system_error& error) {
    throw clierrors::FileIO(error.what());
  }
}

std::unique_ptr<cli::Command> NewImageCmd(const Session& session) {
  auto image = std::make_unique<cli::Command>("image", "Generate Oxlen images");
  image->Add(NewImageGenerateCmd(session));
  return image;
}

std::unique_ptr<cli::Command> NewImageGenerateCmd(const Session& session) {
  auto generate = std::make_unique<cli::Command>("generate", "Generate or edit an image and print result URL(s)");
  auto options = std::make_shared<ImageGenerateOptions>();
  cli::OptionSet& flags = generate->LocalOptions();
  flags.Text(&options->Prompt, "prompt", "", "Text prompt or image editing instruction");
  flags.Text(&options->Size, "size", std::string(catalog::DefaultImageSize), "Output image size");
  flags
      .Text(&options->Model, "model", std::string(catalog::DefaultImageModel),
            "Image model: " + catalog::Alternatives(catalog::ImageModels))
      .Completions = cli::ValueCandidates(catalog::Names(catalog::ImageModels));
  flags.List(&options->Images, "image", {}, "Optional image URL, Data URI, or local path (repeatable)");
  generate->Run = [&session, options](const cli::Invocation&) { RunImageGenerate(session, *options); };
  return generate;
}

void RunImageGenerate(const Session& session, const ImageGenerateOptions& options) {
  validateImageOptions(options);
  const oxlen::ImageRequest request = buildImageRequest(options, NormalizeInputs(options.Images));

  if (session.Options.DryRun) {
    DryRun(session.Output, catalog::ImageGenerationEndpoint, ResolveBaseURL(session),
           [&](json::Writer& writer) { oxlen::WriteJSON(writer, request); });
    return;
  }

  const oxlen::Client client = RequireClient(session);
  const platform::Deadline deadline = ContextWithTimeout(session, imageGenerateSeconds);
  const oxlen::ImageResponse response = client.GenerateImage(deadline, request);
  if (response.Data.empty()) throw clierrors::API(500, "Oxlen image response did not include data");
  for (const oxlen::ImageDataItem& item : response.Data) {
    // Entries that carry only inline data have nothing to print.
    if (!item.URL.Empty()) PrintResultURL(session.Output, item.URL);
  }
}

}  // namespace cmd
