#pragma once

// Text as the bytes it is made of, for loops that compare bytes by value
// (0x80 and above included) without a conversion of each char.

#include <span>
#include <string_view>

namespace text {

inline std::span<const unsigned char> BytesOf(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

}  // namespace text
