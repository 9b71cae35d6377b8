#include "cli/output.h"

#include <system_error>

namespace cli {

namespace {

void writeIgnoringRefusal(OutputStream& stream, std::string_view text) {
  try {
    stream.Write(text);
  } catch (const std::system_error&) {
    // Nothing depends on this text, and there is nowhere left to report its loss.
  }
}

}  // namespace

void Output::Courtesy(std::string_view text) const { writeIgnoringRefusal(out_, text); }

void Output::Notice(std::string_view text) const { writeIgnoringRefusal(err_, text); }

}  // namespace cli
