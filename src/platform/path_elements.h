#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The lexical clean-up shared by every system's CleanPath: empty and "."
// elements dropped, ".." resolved where it can be, elements joined by
// separator. path has no volume name; any of separators splits it. "." for
// nothing left.
std::string CleanElements(std::string_view path, std::string_view separators, char separator);

// The non-empty elements joined by separator and cleaned; "" when all are empty.
std::string JoinElements(const std::vector<std::string_view>& elements, char separator);

}  // namespace platform
