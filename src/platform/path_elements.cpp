#include "platform/path_elements.h"

#include "platform/files.h"

namespace platform {

std::string CleanElements(std::string_view path, std::string_view separators, char separator) {
  const bool rooted = !path.empty() && separators.find(path.front()) != std::string_view::npos;
  std::vector<std::string_view> kept;
  std::size_t leadingParents = 0;  // ".." that cannot be resolved in a relative path
  std::size_t position = 0;
  while (position < path.size()) {
    std::size_t end = path.find_first_of(separators, position);
    if (end == std::string_view::npos) end = path.size();
    std::string_view element = path.substr(position, end - position);
    position = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (!kept.empty()) {
        kept.pop_back();
      } else if (!rooted) {
        ++leadingParents;
      }
      continue;
    }
    kept.push_back(element);
  }
  std::string result = rooted ? std::string(1, separator) : "";
  for (std::size_t i = 0; i < leadingParents; ++i) {
    if (!result.empty()) result += separator;
    result += "..";
  }
  for (std::string_view element : kept) {
    if (!result.empty() && result.back() != separator) result += separator;
    result += element;
  }
  return result.empty() ? "." : result;
}

std::string JoinElements(const std::vector<std::string_view>& elements, char separator) {
  std::string joined;
  for (std::string_view element : elements) {
    if (element.empty()) continue;
    if (!joined.empty()) joined += separator;
    joined += element;
  }
  return joined.empty() ? std::string() : CleanPath(joined);
}

}  // namespace platform
