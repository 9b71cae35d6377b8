#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cmd/session.h"
#include "oxlen/records.h"

namespace cmd {

// The option values of one `video generate` run.
struct VideoGenerateOptions {
  std::string Prompt;
  // In command-line order, one per --image.
  std::vector<std::string> Images;
  std::string Mode;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::int64_t NumFrames = 0;
  std::int64_t FrameRate = 0;
  std::string Model;
  // Seconds.
  std::int64_t Timeout = 0;
  std::int64_t PollInterval = 0;
};

// The option values of one `video status` run.
struct VideoStatusOptions {
  std::string Model;
  bool Wait = false;
  // Seconds.
  std::int64_t Timeout = 0;
  std::int64_t PollInterval = 0;
};

// `video` with generate and status, run in session.
std::unique_ptr<cli::Command> NewVideoCmd(const Session& session);
std::unique_ptr<cli::Command> NewVideoGenerateCmd(const Session& session);
std::unique_ptr<cli::Command> NewVideoStatusCmd(const Session& session);

// Submits a video task, follows it to its end and prints the video URL.
void RunVideoGenerate(const Session& session, const VideoGenerateOptions& options);
// Looks up one task by id, once or (with Wait) until it ends.
void RunVideoStatus(const Session& session, const std::string& id, const VideoStatusOptions& options);

// Checks, in this order, the frame count (1 to 441, 8n + 1), the frame rate
// (1 to 60) and the mode (empty, or "keyframes" with at least two images);
// throws the Validation error of the first that fails. imageCount is the
// number of --image values as given.
void ValidateVideoOptions(std::int64_t numFrames, std::int64_t frameRate, const std::string& mode,
                          std::int64_t imageCount);

// The creation request. A single image without a mode goes in "image"; more
// images, or a mode, go in "extra_body" (the mode also at the top level).
oxlen::VideoRequest BuildVideoRequest(const VideoGenerateOptions& options, std::vector<oxlen::MediaInput> images);

}  // namespace cmd
