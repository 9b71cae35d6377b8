#pragma once

#include <string_view>

namespace platform {

// The operating system the program was built for, as the user agent names it:
// "linux", "darwin" or "windows".
std::string_view OperatingSystemName();

}  // namespace platform
