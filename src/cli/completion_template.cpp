/*
 * Turns a script template into a finished script in one left-to-right scan. At each '@' the scan
 * tries the three fields in turn and copies the '@' itself when none fits. Inserted values are not
 * scanned again, so a root name that contains a field marker stays as it is.
 */
#include "cli/completion_template.h"

#include "cli/command.h"
#include "cli/completion_request.h"

namespace cli {

namespace {

// Works byte by byte: "my-tool" gives "my_tool", and a two-byte UTF-8 letter gives two
// underscores.
std::string identifierFrom(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) {
      c = '_';
    }
  }
  return out;
}

}  // namespace

std::string FillCompletionTemplate(std::string_view text, const Command& root, bool descriptions) {
  const std::string name = root.Name();
  const std::pair<std::string_view, std::string> fields[] = {
      {"@NAME@", name},
      {"@FUNC@", identifierFrom(name)},
      {"@REQUEST@", descriptions ? CompletionRequestName : CompletionRequestNoDescName},
  };
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    bool replaced = false;
    if (text[pos] == '@') {
      for (const auto& [field, value] : fields) {
        if (text.substr(pos).starts_with(field)) {
          out += value;
          pos += field.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) {
      out += text[pos++];
    }
  }
  return out;
}

}  // namespace cli
