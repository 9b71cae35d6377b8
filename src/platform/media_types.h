#pragma once

#include <string>
#include <vector>

namespace platform {

// One row of the system's own table of media types: a file extension with its
// leading "." and a media type, both as the system writes them, unchecked.
struct SystemMediaType {
  std::string Extension;
  std::string MediaType;
};

// The system's table, read afresh on each call; empty where the system keeps
// none that this program reads.
std::vector<SystemMediaType> SystemMediaTypes();

}  // namespace platform
