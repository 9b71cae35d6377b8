#include "oxlen/records.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "oxlen/default_value_format.h"

namespace oxlen {

namespace {

template <typename Record>
struct Field {
  std::string_view key;
  std::function<void(JSONCursor&, Record&)> decode;
};

[[noreturn]] void wrongType(JSONCursor& cursor, std::string_view key, std::string_view want) {
  throw DecodeError("cannot decode " + DescribeValue(cursor) + " into field \"" + std::string(key) + "\" of type " +
                    std::string(want));
}

// Each field decoder assigns: a null empties the field, so a later member for
// the same field replaces an earlier one whole.
void decodeString(JSONCursor& cursor, std::string_view key, std::string& field) {
  char next = cursor.peek();
  if (next == 'n') {
    cursor.readNull();
    field.clear();
    return;
  }
  if (next != '"') wrongType(cursor, key, "string");
  cursor.readString(field);
}

void decodeString(JSONCursor& cursor, std::string_view key, ServiceText& field) {
  std::string text;
  decodeString(cursor, key, text);
  field = ServiceText(std::move(text));
}

void decodeOptionalString(JSONCursor& cursor, std::string_view key, std::optional<std::string>& field) {
  char next = cursor.peek();
  if (next == 'n') {
    cursor.readNull();
    field.reset();
    return;
  }
  if (next != '"') wrongType(cursor, key, "string");
  if (!field) field.emplace();
  cursor.readString(*field);
}

void decodeInteger(JSONCursor& cursor, std::string_view key, std::int64_t& field) {
  char next = cursor.peek();
  if (next == 'n') {
    cursor.readNull();
    field = 0;
    return;
  }
  if (next != '-' && (next < '0' || next > '9')) wrongType(cursor, key, "int64");
  std::string_view number = cursor.readNumber();
  auto typeError = [&] {
    return DecodeError("cannot decode number " + std::string(number) + " into field \"" + std::string(key) +
                       "\" of type int64");
  };
  if (number.find_first_of(".eE") != std::string_view::npos) throw typeError();
  const char* last = number.data() + number.size();
  if (number.front() == '-') {
    std::int64_t value = 0;
    if (std::from_chars(number.data(), last, value).ec != std::errc()) throw typeError();
    field = value;
    return;
  }
  std::uint64_t value = 0;
  if (std::from_chars(number.data(), last, value).ec != std::errc()) throw typeError();
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw DecodeError("number " + std::string(number) + " in field \"" + std::string(key) + "\" overflows int64");
  }
  field = static_cast<std::int64_t>(value);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A number as written, read as the nearest double; one too small for doubles
// is a zero, one too large an infinity, each with its sign.
double readDouble(std::string_view number) {
  double value = 0;
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range) {
    value = std::strtod(std::string(number).c_str(), nullptr);
  }
  return value;
}

// Numbers in "error" are held as doubles: one beyond their range is a value
// of the wrong type. Strings are passed over whole.
void checkNumbersFitDoubles(std::string_view value) {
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
        throw DecodeError("number " + std::string(number) + " in field \"error\" overflows float64");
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
void decodeRecord(JSONCursor& cursor, Record& record, const std::vector<Field<Record>>& fields,
                  std::string_view recordName) {
  char next = cursor.peek();
  if (next == 'n') {
    cursor.readNull();
    return;
  }
  if (next != '{') throw DecodeError("cannot decode " + DescribeValue(cursor) + " into " + std::string(recordName));

  std::uint64_t exactSeen = 0;  // a bit per field; records have far fewer than 64
  Record scratch;
  std::string name;
  cursor.beginObject();
  while (cursor.nextMember(name)) {
    std::size_t index = fields.size();
    bool exactMatch = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key == name) {
        index = i;
        exactMatch = true;
        break;
      }
    }
    if (!exactMatch) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (equalsIgnoringCase(fields[i].key, name)) {
          index = i;
          break;
        }
      }
    }
    if (index == fields.size()) {
      cursor.skipValue();
      continue;
    }
    std::uint64_t bit = std::uint64_t{1} << index;
    if (exactMatch) exactSeen |= bit;
    fields[index].decode(cursor, !exactMatch && (exactSeen & bit) != 0 ? scratch : record);
  }
}

const std::vector<Field<ImageDataItem>>& imageDataItemFields() {
  static const std::vector<Field<ImageDataItem>> fields = {
      {"url", [](JSONCursor& c, ImageDataItem& r) { decodeString(c, "url", r.URL); }},
      {"b64_json", [](JSONCursor& c, ImageDataItem& r) { decodeOptionalString(c, "b64_json", r.B64JSON); }},
      {"revised_prompt",
       [](JSONCursor& c, ImageDataItem& r) { decodeOptionalString(c, "revised_prompt", r.RevisedPrompt); }},
  };
  return fields;
}

void decodeImageData(JSONCursor& cursor, ImageDataList& data) {
  char next = cursor.peek();
  if (next == 'n') {
    cursor.readNull();
    data.clear();
    return;
  }
  if (next != '[') wrongType(cursor, "data", "list of ImageDataItem");
  ImageDataList items;
  cursor.beginArray();
  while (cursor.nextElement()) {
    ImageDataItem item;
    decodeRecord(cursor, item, imageDataItemFields(), "ImageDataItem");
    items.push_back(std::move(item));
  }
  data = std::move(items);
}

const std::vector<Field<ImageResponse>>& imageResponseFields() {
  static const std::vector<Field<ImageResponse>> fields = {
      {"created", [](JSONCursor& c, ImageResponse& r) { decodeInteger(c, "created", r.Created); }},
      {"data", [](JSONCursor& c, ImageResponse& r) { decodeImageData(c, r.Data); }},
  };
  return fields;
}

#define OXLEN_STRING_FIELD(key, member) \
  {key, [](JSONCursor& c, VideoStatus& r) { decodeString(c, key, r.member); }}
#define OXLEN_INTEGER_FIELD(key, member) \
  {key, [](JSONCursor& c, VideoStatus& r) { decodeInteger(c, key, r.member); }}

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
       [](JSONCursor& c, VideoStatus& r) {
         if (c.peek() == 'n') {
           c.readNull();
           r.Error.reset();
         } else {
           // Kept as written; only a failed task's explanation looks inside.
           std::string_view value = c.skipValue();
           checkNumbersFitDoubles(value);
           r.Error = std::string(value);
         }
       }},
  };
  return fields;
}

#undef OXLEN_STRING_FIELD
#undef OXLEN_INTEGER_FIELD

}  // namespace

const ImageDataItem& ImageDataList::operator[](std::size_t index) const {
  auto found = std::lower_bound(filled_.begin(), filled_.end(), index,
                                [](const auto& entry, std::size_t wanted) { return entry.first < wanted; });
  return found != filled_.end() && found->first == index ? found->second : empty_;
}

void ImageDataList::push_back(ImageDataItem item) {
  if (!item.URL.empty() || item.B64JSON || item.RevisedPrompt) filled_.emplace_back(size_, std::move(item));
  ++size_;
}

void ImageDataList::clear() {
  size_ = 0;
  filled_.clear();
}

ServiceText VideoStatus::ResultURL() const { return !URL.empty() ? URL : RemixedFromVideoID; }

ServiceText VideoStatus::StableID() const {
  if (!VideoID.empty()) return VideoID;
  if (!TaskID.empty()) return TaskID;
  return ID;
}

ServiceText VideoStatus::FailureReason() const {
  if (!Error) return ServiceText("unknown error");
  JSONCursor cursor(*Error);
  char kind = cursor.peek();
  if (kind == '"') {
    std::string text;
    cursor.readString(text);
    return ServiceText(std::move(text));
  }
  if (kind == '{') {
    static constexpr std::string_view reasonKeys[] = {"message", "error_message", "error"};
    std::optional<std::string> reasons[3];
    std::string name;
    cursor.beginObject();
    while (cursor.nextMember(name)) {
      std::size_t index = 0;
      while (index < 3 && reasonKeys[index] != name) ++index;
      if (index == 3) {
        cursor.skipValue();
      } else if (cursor.peek() == '"') {
        reasons[index].emplace();
        cursor.readString(*reasons[index]);
      } else {
        reasons[index].reset();  // the last of equal names counts
        cursor.skipValue();
      }
    }
    for (const auto& reason : reasons) {
      if (reason && !reason->empty()) return ServiceText(*reason);
    }
  }
  return ServiceText(FormatDefaultValue(*Error));
}

ServiceText ResultURL(const VideoStatus* status) { return status != nullptr ? status->ResultURL() : ServiceText(); }
ServiceText StableID(const VideoStatus* status) { return status != nullptr ? status->StableID() : ServiceText(); }
ServiceText FailureReason(const VideoStatus* status) {
  return status != nullptr ? status->FailureReason() : ServiceText("unknown error");
}

namespace {

void writeExtraValue(json::Writer& writer, const ExtraValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    writer.string(*text);
  } else if (const auto* list = std::get_if<std::vector<MediaInput>>(&value)) {
    writer.beginArray();
    for (const MediaInput& element : *list) element.write(writer);
    writer.endArray();
  } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
    writer.integer(*number);
  } else {
    writer.boolean(std::get<bool>(value));
  }
}

void writeExtraBody(json::Writer& writer, const ExtraBodyMap& extra) {
  writer.beginObject();
  for (const auto& [name, value] : extra) {
    writer.key(name);
    writeExtraValue(writer, value);
  }
  writer.endObject();
}

}  // namespace

void WriteJSON(json::Writer& writer, const ImageRequest& request) {
  writer.beginObject();
  writer.key("model");
  writer.string(request.Model);
  writer.key("prompt");
  writer.string(request.Prompt);
  writer.key("size");
  writer.string(request.Size);
  writer.key("extra_body");
  if (request.ExtraBody) {
    writeExtraBody(writer, *request.ExtraBody);
  } else {
    writer.null();
  }
  writer.endObject();
}

void WriteJSON(json::Writer& writer, const VideoRequest& request) {
  auto optionalString = [&](std::string_view key, const std::string& value) {
    if (value.empty()) return;
    writer.key(key);
    writer.string(value);
  };
  auto optionalInteger = [&](std::string_view key, std::int64_t value) {
    if (value == 0) return;
    writer.key(key);
    writer.integer(value);
  };
  writer.beginObject();
  writer.key("model");
  writer.string(request.Model);
  writer.key("prompt");
  writer.string(request.Prompt);
  if (!request.Image.empty()) {
    writer.key("image");
    request.Image.write(writer);
  }
  optionalString("mode", request.Mode);
  optionalInteger("height", request.Height);
  optionalInteger("width", request.Width);
  optionalInteger("num_frames", request.NumFrames);
  optionalInteger("frame_rate", request.FrameRate);
  if (!request.ExtraBody.empty()) {
    writer.key("extra_body");
    writeExtraBody(writer, request.ExtraBody);
  }
  writer.endObject();
}

void DecodeJSON(std::string_view text, ImageResponse& response) {
  CheckJSON(text);
  JSONCursor cursor(text);
  decodeRecord(cursor, response, imageResponseFields(), "ImageResponse");
}

void DecodeJSON(std::string_view text, VideoStatus& status) {
  CheckJSON(text);
  JSONCursor cursor(text);
  decodeRecord(cursor, status, videoStatusFields(), "VideoStatus");
}

}  // namespace oxlen
