#pragma once

#include <string>
#include <string_view>

namespace text {

// text with every occurrence of from replaced by to, scanning left to right;
// the replacement is not scanned again. An empty from changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace text
