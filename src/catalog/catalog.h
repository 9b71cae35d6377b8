#pragma once

// The models the service offers, the values the generation commands start
// from and the endpoints they reach. Flags, validation, completion
// candidates, the client and the command schemas all read them here, so that
// they cannot disagree.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace catalog {

// The first model of each list is the default.
inline constexpr std::array<std::string_view, 2> ImageModels = {"oxlen-image-2.1-flash", "oxlen-image-2.0-flash"};
inline constexpr std::array<std::string_view, 1> VideoModels = {"oxlen-video-v2.0"};
inline constexpr std::string_view DefaultImageModel = ImageModels.front();
inline constexpr std::string_view DefaultVideoModel = VideoModels.front();

inline constexpr std::string_view DefaultImageSize = "1024x768";

inline constexpr std::int64_t DefaultVideoWidth = 1152;
inline constexpr std::int64_t DefaultVideoHeight = 768;
inline constexpr std::int64_t DefaultVideoNumFrames = 121;
inline constexpr std::int64_t DefaultVideoFrameRate = 24;

// How long a video wait lasts in all, and the pause between status checks.
inline constexpr std::int64_t DefaultVideoWaitSeconds = 600;
inline constexpr std::int64_t DefaultPollIntervalSeconds = 5;

// One endpoint of the service: the method and the path under the base URL.
struct Endpoint {
  std::string_view Method;
  std::string_view Path;
};

// The endpoints the commands reach, named once for the client, the dry runs
// and the command schemas.
inline constexpr Endpoint ImageGenerationEndpoint{"POST", "/v1/images/generations"};
inline constexpr Endpoint VideoCreationEndpoint{"POST", "/v1/videos"};
// A task's state by its video id, given in the query.
inline constexpr Endpoint VideoLookupEndpoint{"GET", "/oxlenapi"};
// A task's state by its id, added to the path after a "/".
inline constexpr Endpoint VideoByIDEndpoint{"GET", "/v1/videos"};

bool Contains(std::span<const std::string_view> names, std::string_view name);

// The names as owned strings, in order (for candidates and schemas).
std::vector<std::string> Names(std::span<const std::string_view> names);

// The names joined for a sentence: "a", "a or b", "a, b or c".
std::string Alternatives(std::span<const std::string_view> names);

}  // namespace catalog
