#pragma once

#include <initializer_list>
#include <vector>

#include "oxlen/media_input.h"

namespace support {

// MediaInput is move-only: a list of texts is built element by element.
inline std::vector<oxlen::MediaInput> MediaList(std::initializer_list<const char*> texts) {
  std::vector<oxlen::MediaInput> list;
  for (const char* text : texts) list.emplace_back(text);
  return list;
}

}  // namespace support
