#include "platform/files.h"

#include <cctype>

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

bool IsNotFound(const std::system_error& error) { return error.code() == std::errc::no_such_file_or_directory; }

}  // namespace platform
