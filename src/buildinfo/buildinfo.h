#pragma once

#include <string>
#include <string_view>

namespace buildinfo {

// The service address used when neither --base-url nor OXLEN_API_BASE_URL
// gives one; the command schemas always name it.
inline constexpr std::string_view DefaultBaseURL = "https://api.oxlen.ai";

// The program's version, fixed when it is built ("0.0.1").
extern const std::string_view Version;

// "oxlen-cli/<version> (<os>/<arch>)" for the build target, e.g.
// "oxlen-cli/0.0.1 (linux/amd64)".
std::string UserAgent();

}  // namespace buildinfo
