#include "cmd/video.h"

#include <utility>

#include "catalog/catalog.h"
#include "cli/completion_candidates.h"
#include "clierrors/clierrors.h"
#include "cmd/image.h"
#include "cmd/output.h"
#include "cmd/polling.h"
#include "cmd/service.h"
#include "text/quoting.h"

namespace cmd {

namespace {

// One lookup without --wait.
constexpr std::int64_t videoStatusSeconds = 60;

// value - 1 taken unsigned, so zero and negatives land far above any limit.
bool inRangeFromOne(std::int64_t value, std::uint64_t limit) { return static_cast<std::uint64_t>(value) - 1 < limit; }

}  // namespace

std::unique_ptr<cli::Command> NewVideoCmd(const Session& session) {
  auto video = std::make_unique<cli::Command>("video", "Generate and inspect Oxlen videos");
  video->Add(NewVideoGenerateCmd(session));
  video->Add(NewVideoStatusCmd(session));
  return video;
}

std::unique_ptr<cli::Command> NewVideoGenerateCmd(const Session& session) {
  auto generate =
      std::make_unique<cli::Command>("generate", "Generate a video, wait for completion, and print the result URL");
  auto options = std::make_shared<VideoGenerateOptions>();
  cli::OptionSet& flags = generate->LocalOptions();
  flags.Text(&options->Prompt, "prompt", "", "Text prompt for the video");
  flags.List(&options->Images, "image", {}, "Optional image URL, Data URI, or local path (repeatable)");
  flags.Text(&options->Mode, "mode", "", "Optional mode, currently supports keyframes").Completions =
      cli::ValueCandidates({"keyframes"});
  flags.Integer(&options->Width, "width", catalog::DefaultVideoWidth, "Video width");
  flags.Integer(&options->Height, "height", catalog::DefaultVideoHeight, "Video height");
  flags.Integer(&options->NumFrames, "num-frames", catalog::DefaultVideoNumFrames,
                "Frame count; must be <= 441 and match 8n + 1");
  flags.Integer(&options->FrameRate, "frame-rate", catalog::DefaultVideoFrameRate, "Frames per second, 1-60");
  flags.Text(&options->Model, "model", std::string(catalog::DefaultVideoModel), "Video model").Completions =
      cli::ValueCandidates(catalog::Names(catalog::VideoModels));
  flags.Integer(&options->Timeout, "timeout", catalog::DefaultVideoWaitSeconds, "Maximum seconds to wait");
  flags.Integer(&options->PollInterval, "poll-interval", catalog::DefaultPollIntervalSeconds,
                "Seconds between status checks");
  generate->Run = [&session, options](const cli::Invocation&) { RunVideoGenerate(session, *options); };
  return generate;
}

std::unique_ptr<cli::Command> NewVideoStatusCmd(const Session& session) {
  auto status = std::make_unique<cli::Command>("status <video_id_or_task_id>",
                                               "Check video task status and print the URL when complete");
  status->Args = cli::ArgRule::Exact(1);
  auto options = std::make_shared<VideoStatusOptions>();
  cli::OptionSet& flags = status->LocalOptions();
  flags
      .Text(&options->Model, "model", std::string(catalog::DefaultVideoModel),
            "Video model name for video_id status lookup")
      .Completions = cli::ValueCandidates(catalog::Names(catalog::VideoModels));
  flags.Switch(&options->Wait, "wait", false, "Poll until the task reaches a terminal state");
  flags.Integer(&options->Timeout, "timeout", catalog::DefaultVideoWaitSeconds,
                "Maximum seconds to wait when --wait is set");
  flags.Integer(&options->PollInterval, "poll-interval", catalog::DefaultPollIntervalSeconds,
                "Seconds between status checks");
  status->Run = [&session, options](const cli::Invocation& invocation) {
    RunVideoStatus(session, invocation.Args.front(), *options);
  };
  return status;
}

void ValidateVideoOptions(std::int64_t numFrames, std::int64_t frameRate, const std::string& mode,
                          std::int64_t imageCount) {
  // The range test comes first and keeps zero and negatives away from the remainder, where the
  // unsigned subtraction would wrap. 81 passes since 80 % 8 is 0, 80 fails since 79 % 8 is 7, and
  // 1 is the smallest value accepted.
  if (!inRangeFromOne(numFrames, 441) || (static_cast<std::uint64_t>(numFrames) - 1) % 8 != 0) {
    throw clierrors::Validation("invalid_num_frames", "--num-frames must be <= 441 and match 8n + 1", "--num-frames",
                                "use values such as 81, 121, 161, 241, or 441");
  }
  if (!inRangeFromOne(frameRate, 60)) {
    throw clierrors::Validation("invalid_frame_rate", "--frame-rate must be between 1 and 60", "--frame-rate",
                                "use a value such as 24 or 30");
  }
  // Without a mode the number of images is not limited here; BuildVideoRequest handles none, one
  // or several.
  if (mode.empty()) return;
  if (mode != "keyframes") {
    throw clierrors::Validation("invalid_mode", "unsupported video mode " + text::Quote(mode), "--mode",
                                "use --mode keyframes or omit --mode");
  }
  if (imageCount < 2) {
    throw clierrors::Validation("invalid_keyframes", "--mode keyframes requires at least two --image values", "--image",
                                "pass starting and ending keyframe images");
  }
}

oxlen::VideoRequest BuildVideoRequest(const VideoGenerateOptions& options, std::vector<oxlen::MediaInput> images) {
  oxlen::VideoRequest request;
  request.Model = options.Model;
  request.Prompt = options.Prompt;
  request.Mode = options.Mode;
  request.Height = options.Height;
  request.Width = options.Width;
  request.NumFrames = options.NumFrames;
  request.FrameRate = options.FrameRate;

  // Two images with keyframes skip this branch: both go to ExtraBody["image"] and the mode to
  // ExtraBody["mode"]. With no images and no mode, ExtraBody is left untouched.
  if (images.size() == 1 && options.Mode.empty()) {
    request.Image = std::move(images.front());
    return request;
  }
  if (!images.empty()) request.ExtraBody["image"] = std::move(images);
  if (!options.Mode.empty()) request.ExtraBody["mode"] = options.Mode;
  return request;
}

void RunVideoGenerate(const Session& session, const VideoGenerateOptions& options) {
  const cli::Output& output = session.Output;
  if (options.Prompt.empty()) {
    throw clierrors::Validation("missing_required_flag", "missing --prompt", "--prompt",
                                "pass --prompt with the video instruction");
  }
  ValidateVideoOptions(options.NumFrames, options.FrameRate, options.Mode,
                       static_cast<std::int64_t>(options.Images.size()));
  const oxlen::VideoRequest request = BuildVideoRequest(options, NormalizeInputs(options.Images));

  if (session.Options.DryRun) {
    DryRun(output, catalog::VideoCreationEndpoint, ResolveBaseURL(session),
           [&](json::Writer& writer) { oxlen::WriteJSON(writer, request); });
    return;
  }

  const oxlen::Client client = RequireClient(session);
  // One deadline for creation and all polling: a slow creation leaves less time to wait.
  const platform::Deadline deadline = ContextWithTimeout(session, options.Timeout);
  const oxlen::VideoStatus created = client.CreateVideo(deadline, request);
  const oxlen::ServiceText id = created.StableID();
  PrintProgress(output, "Task submitted: ", id);

  const oxlen::VideoStatus completed =
      PollVideo(deadline, client, id.Raw(), options.Model, options.PollInterval, output);
  const oxlen::ServiceText& url = completed.ResultURL();
  if (url.Empty()) throw clierrors::API(500, "completed video response did not include a result URL");
  PrintResultURL(output, url);
}

void RunVideoStatus(const Session& session, const std::string& id, const VideoStatusOptions& options) {
  const cli::Output& output = session.Output;
  const oxlen::Client client = RequireClient(session);

  if (options.Wait) {
    const platform::Deadline deadline = ContextWithTimeout(session, options.Timeout);
    const oxlen::VideoStatus completed = PollVideo(deadline, client, id, options.Model, options.PollInterval, output);
    // A completed task without a URL is not an error here: the caller asked for its state.
    if (const oxlen::ServiceText& url = completed.ResultURL(); !url.Empty()) PrintResultURL(output, url);
    return;
  }

  const platform::Deadline deadline = ContextWithTimeout(session, videoStatusSeconds);
  oxlen::VideoStatus status = client.GetVideoStatus(deadline, id, options.Model);
  PrintStatusLines(output, status);
  if (status.IsFailed()) throw TaskFailure(std::move(status));
  if (const oxlen::ServiceText& url = status.ResultURL(); !url.Empty()) PrintResultURL(output, url);
}

}  // namespace cmd
