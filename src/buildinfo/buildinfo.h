#pragma once

#include <string>
#include <string_view>

namespace buildinfo {

// The program's version, fixed when it is built ("0.0.1").
extern const std::string_view Version;

// "oxlen-cli/<version> (<os>/<arch>)" for the build target, e.g.
// "oxlen-cli/0.0.1 (linux/amd64)".
std::string UserAgent();

}  // namespace buildinfo
