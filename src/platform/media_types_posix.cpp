#include "platform/media_types.h"

namespace platform {

// The built-in rows are binding, and the tables of POSIX systems differ from
// one installation to the next: none is consulted.
std::vector<SystemMediaType> SystemMediaTypes() { return {}; }

}  // namespace platform
