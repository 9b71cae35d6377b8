#include "cmd/video.h"

#include <stdexcept>

namespace cmd {

std::unique_ptr<cli::Command> newVideoCmd() {
  auto video = std::make_unique<cli::Command>("video", "Generate and inspect Oxlen videos");
  video->Add(newVideoGenerateCmd());
  video->Add(newVideoStatusCmd());
  return video;
}

std::unique_ptr<cli::Command> newVideoGenerateCmd() {
  auto generate =
      std::make_unique<cli::Command>("generate", "Generate a video, wait for completion, and print the result URL");
  auto options = std::make_shared<videoGenerateOptions>();
  cli::OptionSet& flags = generate->LocalOptions();
  flags.Text(&options->Prompt, "prompt", "", "Text prompt for the video");
  flags.List(&options->Images, "image", {}, "Optional image URL, Data URI, or local path (repeatable)");
  flags.Text(&options->Mode, "mode", "", "Optional mode, currently supports keyframes");
  flags.Integer(&options->Width, "width", 1152, "Video width");
  flags.Integer(&options->Height, "height", 768, "Video height");
  flags.Integer(&options->NumFrames, "num-frames", 121, "Frame count; must be <= 441 and match 8n + 1");
  flags.Integer(&options->FrameRate, "frame-rate", 24, "Frames per second, 1-60");
  flags.Text(&options->Model, "model", "oxlen-video-v2.0", "Video model");
  flags.Integer(&options->Timeout, "timeout", 600, "Maximum seconds to wait");
  flags.Integer(&options->PollInterval, "poll-interval", 5, "Seconds between status checks");
  generate->Run = [options](const cli::Invocation&) { runVideoGenerate(*options); };
  return generate;
}

std::unique_ptr<cli::Command> newVideoStatusCmd() {
  auto status = std::make_unique<cli::Command>("status <video_id_or_task_id>",
                                               "Check video task status and print the URL when complete");
  status->Args = cli::ArgRule::Exact(1);
  auto options = std::make_shared<videoStatusOptions>();
  cli::OptionSet& flags = status->LocalOptions();
  flags.Text(&options->Model, "model", "oxlen-video-v2.0", "Video model name for video_id status lookup");
  flags.Switch(&options->Wait, "wait", false, "Poll until the task reaches a terminal state");
  flags.Integer(&options->Timeout, "timeout", 600, "Maximum seconds to wait when --wait is set");
  flags.Integer(&options->PollInterval, "poll-interval", 5, "Seconds between status checks");
  status->Run = [options](const cli::Invocation& invocation) { runVideoStatus(invocation.args.front(), *options); };
  return status;
}

void runVideoGenerate(const videoGenerateOptions& /*options*/) {
  throw std::runtime_error("oxlen video generate is not available yet");
}

void runVideoStatus(const std::string& /*id*/, const videoStatusOptions& /*options*/) {
  throw std::runtime_error("oxlen video status is not available yet");
}

}  // namespace cmd
