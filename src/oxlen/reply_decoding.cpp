#include "oxlen/reply_decoding.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "json/reader.h"
#include "text/ascii_case.h"

namespace oxlen {

namespace {

template <typename Record>
struct Field {
  std::string_view Key;
  std::function<void(json::Cursor&, Record&)> Decode;
};

// Never returns, so code after a call to it can take the value's type as settled.
[[noreturn]] void wrongType(json::Cursor& cursor, std::string_view key, std::string_view want) {
  throw json::DecodeError("cannot decode " + json::DescribeValue(cursor) + " into field \"" + std::string(key) +
                          "\" of type " + std::string(want));
}

// Each field decoder assigns: a null empties the field, so a later member for
// the same field replaces an earlier one whole.
void decodeString(json::Cursor& cursor, std::string_view key, std::string& field) {
  // The first character is enough to tell the type: in checked JSON only null starts with "n" and
  // only a string with a quote.
  char next = cursor.Peek();
  if (next == 'n') {
    cursor.ReadNull();
    field.clear();
    return;
  }
  if (next != '"') wrongType(cursor, key, "string");
  cursor.ReadString(field);
}

void decodeString(json::Cursor& cursor, std::string_view key, ServiceText& field) {
  // Read as plain text first, by the overload above, then wrapped; a null therefore ends as a
  // ServiceText made from "".
  std::string text;
  decodeString(cursor, key, text);
  field = ServiceText(std::move(text));
}

void decodeOptionalString(json::Cursor& cursor, std::string_view key, std::optional<std::string>& field) {
  char next = cursor.Peek();
  if (next == 'n') {
    cursor.ReadNull();
    field.reset();
    return;
  }
  if (next != '"') wrongType(cursor, key, "string");
  // Made present before reading, so "" on the wire gives a present empty string while null gives
  // none. ImageDataList::push_back depends on that difference.
  if (!field) field.emplace();
  cursor.ReadString(*field);
}

void decodeInteger(json::Cursor& cursor, std::string_view key, std::int64_t& field) {
  char next = cursor.Peek();
  if (next == 'n') {
    cursor.ReadNull();
    field = 0;
    return;
  }
  if (next != '-' && (next < '0' || next > '9')) wrongType(cursor, key, "int64");
  std::string_view number = cursor.ReadNumber();
  auto typeError = [&] {
    return json::DecodeError("cannot decode number " + std::string(number) + " into field \"" + std::string(key) +
                             "\" of type int64");
  };
  // Judged by spelling, not by value: 1.0 and 1e3 are refused although both are whole numbers.
  if (number.find_first_of(".eE") != std::string_view::npos) throw typeError();
  const char* last = number.data() + number.size();
  if (number.front() == '-') {
    std::int64_t value = 0;
    if (std::from_chars(number.data(), last, value).ec != std::errc()) throw typeError();
    field = value;
    return;
  }
  // Read as unsigned first so that two kinds of excess get different messages: 9223372036854775808
  // fits 64 unsigned bits and is reported as overflowing int64, while 18446744073709551616 does
  // not fit and is reported as a number that cannot be decoded. Negative numbers out of range get
  // the second message too.
  std::uint64_t value = 0;
  if (std::from_chars(number.data(), last, value).ec != std::errc()) throw typeError();
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw json::DecodeError("number " + std::string(number) + " in field \"" + std::string(key) + "\" overflows int64");
  }
  field = static_cast<std::int64_t>(value);
}

// A number as written, read as the nearest double; one too small for doubles
// is a zero, one too large an infinity, each with its sign.
double readDouble(std::string_view number) {
  double value = 0;
  // from_chars reports too large and too small with the same code and leaves value alone, so
  // strtod decides which it is: 1e999 becomes infinity, 1e-999 zero. The copy gives strtod the
  // terminating null that a view lacks.
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range) {
    value = std::strtod(std::string(number).c_str(), nullptr);
  }
  return value;
}

// Numbers in "error" are held as doubles: one beyond their range is a value
// of the wrong type. Strings are passed over whole.
void checkNumbersFitDoubles(const json::CheckedJSON& checked) {
  const std::string_view value = checked.Text();
  std::size_t i = 0;
  while (i < value.size()) {
    char c = value[i];
    if (c == '"') {
      for (++i; value[i] != '"'; i += value[i] == '\\' ? 2u : 1u) {
      }
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = value.find_first_of(",]} \t\r\n", i);
      std::string_view number = value.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
      if (std::isinf(readDouble(number))) {
        throw json::DecodeError("number " + std::string(number) + " in field \"error\" overflows float64");
      }
      i += number.size();
    } else {
      ++i;
    }
  }
}

// Fills record from the object at the cursor: for each field the member with
// exactly its key, otherwise the last member whose key matches ignoring
// letter case. A member passed over for an exact one is still checked for its
// JSON type (decoded into a scratch record). Unknown members are skipped.
template <typename Record>
void decodeRecord(json::Cursor& cursor, Record& record, const std::vector<Field<Record>>& fields,
                  std::string_view recordName) {
  char next = cursor.Peek();
  if (next == 'n') {
    cursor.ReadNull();
    return;
  }
  if (next != '{')
    throw json::DecodeError("cannot decode " + json::DescribeValue(cursor) + " into " + std::string(recordName));

  std::uint64_t exactSeen = 0;  // a bit per field; records have far fewer than 64
  Record scratch;
  std::string name;
  cursor.BeginObject();
  while (cursor.NextMember(name)) {
    std::size_t index = fields.size();
    bool exactMatch = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].Key == name) {
        index = i;
        exactMatch = true;
        break;
      }
    }
    if (!exactMatch) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (text::EqualASCIIFold(fields[i].Key, name)) {
          index = i;
          break;
        }
      }
    }
    if (index == fields.size()) {
      cursor.SkipValue();
      continue;
    }
    std::uint64_t bit = std::uint64_t{1} << index;
    if (exactMatch) exactSeen |= bit;
    fields[index].Decode(cursor, !exactMatch && (exactSeen & bit) != 0 ? scratch : record);
  }
}

const std::vector<Field<ImageDataItem>>& imageDataItemFields() {
  static const std::vector<Field<ImageDataItem>> fields = {
      {"url", [](json::Cursor& c, ImageDataItem& r) { decodeString(c, "url", r.URL); }},
      {"b64_json", [](json::Cursor& c, ImageDataItem& r) { decodeOptionalString(c, "b64_json", r.B64JSON); }},
      {"revised_prompt",
       [](json::Cursor& c, ImageDataItem& r) { decodeOptionalString(c, "revised_prompt", r.RevisedPrompt); }},
  };
  return fields;
}

void decodeImageData(json::Cursor& cursor, ImageDataList& data) {
  char next = cursor.Peek();
  if (next == 'n') {
    cursor.ReadNull();
    data.clear();
    return;
  }
  if (next != '[') wrongType(cursor, "data", "list of ImageDataItem");
  // Collected apart and moved in at the end, so a repeated "data" member replaces the earlier list
  // instead of extending it, and a failure midway leaves the old list in place.
  ImageDataList items;
  cursor.BeginArray();
  while (cursor.NextElement()) {
    ImageDataItem item;
    // A null element leaves item empty but is still added, so later items keep their positions:
    // [null, {"url":"x"}] has size 2 with the URL at index 1.
    decodeRecord(cursor, item, imageDataItemFields(), "ImageDataItem");
    items.push_back(std::move(item));
  }
  data = std::move(items);
}

const std::vector<Field<ImageResponse>>& imageResponseFields() {
  static const std::vector<Field<ImageResponse>> fields = {
      {"created", [](json::Cursor& c, ImageResponse& r) { decodeInteger(c, "created", r.Created); }},
      {"data", [](json::Cursor& c, ImageResponse& r) { decodeImageData(c, r.Data); }},
  };
  return fields;
}

#define OXLEN_STRING_FIELD(key, member) {key, [](json::Cursor& c, VideoStatus& r) { decodeString(c, key, r.member); }}
#define OXLEN_INTEGER_FIELD(key, member) {key, [](json::Cursor& c, VideoStatus& r) { decodeInteger(c, key, r.member); }}

const std::vector<Field<VideoStatus>>& videoStatusFields() {
  static const std::vector<Field<VideoStatus>> fields = {
      OXLEN_STRING_FIELD("id", ID),
      OXLEN_STRING_FIELD("task_id", TaskID),
      OXLEN_STRING_FIELD("video_id", VideoID),
      OXLEN_STRING_FIELD("object", Object),
      OXLEN_STRING_FIELD("model", Model),
      OXLEN_STRING_FIELD("status", Status),
      OXLEN_INTEGER_FIELD("progress", Progress),
      OXLEN_INTEGER_FIELD("created_at", CreatedAt),
      OXLEN_STRING_FIELD("seconds", Seconds),
      OXLEN_STRING_FIELD("size", Size),
      OXLEN_STRING_FIELD("url", URL),
      OXLEN_STRING_FIELD("remixed_from_video_id", RemixedFromVideoID),
      {"error",
       [](json::Cursor& c, VideoStatus& r) {
         if (c.Peek() == 'n') {
           c.ReadNull();
           r.Error.reset();
         } else {
           // Kept as written; only a failed task's explanation looks inside.
           json::CheckedJSON value = c.CopyValue();
           checkNumbersFitDoubles(value);
           r.Error = std::move(value);
         }
       }},
  };
  return fields;
}

#undef OXLEN_STRING_FIELD
#undef OXLEN_INTEGER_FIELD

}  // namespace

void DecodeJSON(std::string text, ImageResponse& response) {
  const json::CheckedJSON checked = json::CheckJSON(std::move(text));
  json::Cursor cursor(checked);
  decodeRecord(cursor, response, imageResponseFields(), "ImageResponse");
}

void DecodeJSON(std::string text, VideoStatus& status) {
  const json::CheckedJSON checked = json::CheckJSON(std::move(text));
  json::Cursor cursor(checked);
  decodeRecord(cursor, status, videoStatusFields(), "VideoStatus");
}

}  // namespace oxlen
