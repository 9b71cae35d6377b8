/*
 * Builds the errors that file operations throw and does the purely textual part of path handling.
 * Two error categories supply the wording while still mapping to generic conditions, which
 * IsNotFound relies on. JoinElements only strings its elements together and leaves the clean-up to
 * CleanPath, which on POSIX calls CleanElements with its separator.
 */
#include "platform/files.h"

#include <cctype>
#include <vector>

#include "platform/path_elements.h"
#include "text/ascii_case.h"

namespace platform {

namespace {

// Messages in the platform's words but lower case, so that they read well after
// a context such as "open /x/config.yml: ". Conditions stay the generic ones,
// so comparisons with std::errc keep working.
class LowerCaseErrnoCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "errno"; }
  std::string message(int code) const override {
    std::string text = std::generic_category().message(code);
    // The second letter must be lower case, so that "Permission denied" changes but "I/O error"
    // keeps its capital.
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1]))) {
      text[0] = ::text::ASCIILower(text[0]);
    }
    return text;
  }
  // Comparing a code with std::errc goes through this mapping; without it the codes of this
  // category would match no errc value.
  std::error_condition default_error_condition(int code) const noexcept override {
    return std::error_condition(code, std::generic_category());
  }
};

const std::error_category& errnoCategory() {
  // Categories compare by address and an error code keeps a pointer to its own, so there must be
  // one object that outlives the errors.
  static const LowerCaseErrnoCategory category;
  return category;
}

// The one refusal of ours that no system error number names.
class NotRegularFileCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "file type"; }
  std::string message(int) const override { return "not a regular file"; }
  std::error_condition default_error_condition(int) const noexcept override {
    return std::make_error_condition(std::errc::invalid_argument);
  }
};

}  // namespace

std::system_error SystemError(int code, const std::string& context) {
  return std::system_error(std::error_code(code, errnoCategory()), context);
}

std::system_error NotRegularFileError(const std::string& context) {
  static const NotRegularFileCategory category;
  return std::system_error(std::error_code(static_cast<int>(std::errc::invalid_argument), category), context);
}

// Keeps a stack of elements that ".." pops. With "/", "a/../../b" pushes a, pops it, counts one
// leading parent and gives "../b", while "/../b" gives "/b".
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
    // A rooted result already ends in the separator, so "/" and "a" make "/a", not "//a".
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
  // Returned before CleanPath, which would turn the empty text into ".".
  return joined.empty() ? std::string() : CleanPath(joined);
}

bool IsNotFound(const std::system_error& error) { return error.code() == std::errc::no_such_file_or_directory; }

}  // namespace platform
