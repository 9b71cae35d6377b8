/*
 * Returns a view of a string literal, so it stays valid throughout the run.
 */
#include "platform/system_name.h"

namespace platform {

std::string_view OperatingSystemName() { return "linux"; }

}  // namespace platform
