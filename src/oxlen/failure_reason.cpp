#include "oxlen/failure_reason.h"

#include <string_view>
#include <utility>

#include "json/reader.h"
#include "oxlen/default_value_format.h"

namespace oxlen {

ServiceText FormatFailureReason(const std::optional<json::CheckedJSON>& error) {
  if (!error) return ServiceText("unknown error");
  json::Cursor cursor(*error);
  char kind = cursor.Peek();
  if (kind == '"') {
    std::string text;
    cursor.ReadString(text);
    return ServiceText(std::move(text));
  }
  if (kind == '{') {
    static constexpr std::string_view reasonKeys[] = {"message", "error_message", "error"};
    std::optional<std::string> reasons[3];
    std::string name;
    cursor.BeginObject();
    while (cursor.NextMember(name)) {
      std::size_t index = 0;
      while (index < 3 && reasonKeys[index] != name) ++index;
      if (index == 3) {
        cursor.SkipValue();
      } else if (cursor.Peek() == '"') {
        reasons[index].emplace();
        cursor.ReadString(*reasons[index]);
      } else {
        reasons[index].reset();  // the last of equal names counts
        cursor.SkipValue();
      }
    }
    for (const auto& reason : reasons) {
      if (reason && !reason->empty()) return ServiceText(*reason);
    }
  }
  return ServiceText(FormatDefaultValue(*error));
}

}  // namespace oxlen
