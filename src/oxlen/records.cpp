#include "oxlen/records.h"

#include <charconv>
#include <functional>
#include <limits>

#include "json/value.h"
#include "text/utf8.h"

namespace oxlen {

namespace {

using Document = nlohmann::ordered_json;

// Nesting deeper than this is refused before parsing, so no later step that
// walks a value recursively can run out of stack.
constexpr std::size_t kMaxNesting = 10000;

void checkNesting(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) throw DecodeError("exceeded max depth");
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
}

// The parser's own words, without its internal "[json.exception...] " tag.
std::string parserText(const std::exception& error) {
  std::string_view text = error.what();
  if (!text.empty() && text[0] == '[') {
    std::size_t close = text.find("] ");
    if (close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  return std::string(text);
}

Document parseDocument(std::string_view text) {
  checkNesting(text);
  try {
    // A stray byte that is not UTF-8 reads as U+FFFD rather than failing the whole reply.
    if (!text::ValidUTF8(text)) return Document::parse(text::ReplaceInvalidUTF8(text));
    return Document::parse(text);
  } catch (const nlohmann::json::exception& error) {
    throw DecodeError(parserText(error));
  }
}

std::string kindOf(const Document& value) {
  switch (value.type()) {
    case Document::value_t::object: return "object";
    case Document::value_t::array: return "array";
    case Document::value_t::string: return "string";
    case Document::value_t::boolean: return "bool";
    case Document::value_t::null: return "null";
    default: return "number " + value.dump();
  }
}

[[noreturn]] void wrongType(const Document& value, std::string_view key, std::string_view want) {
  throw DecodeError("cannot decode " + kindOf(value) + " into field \"" + std::string(key) + "\" of type " +
                    std::string(want));
}

void decodeString(const Document& value, std::string_view key, std::string& field) {
  if (value.is_null()) return;
  if (!value.is_string()) wrongType(value, key, "string");
  field = value.get_ref<const std::string&>();
}

void decodeOptionalString(const Document& value, std::string_view key, std::optional<std::string>& field) {
  if (value.is_null()) {
    field.reset();
    return;
  }
  if (!value.is_string()) wrongType(value, key, "string");
  field = value.get_ref<const std::string&>();
}

void decodeInteger(const Document& value, std::string_view key, std::int64_t& field) {
  if (value.is_null()) return;
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw DecodeError("number " + value.dump() + " in field \"" + std::string(key) + "\" overflows int64");
    }
    field = static_cast<std::int64_t>(number);
    return;
  }
  if (!value.is_number_integer()) wrongType(value, key, "int64");
  field = value.get<std::int64_t>();
}

// Numbers in a value of any type are held as doubles, as the failure texts show them.
nlohmann::json anyValue(const Document& value) {
  switch (value.type()) {
    case Document::value_t::object: {
      nlohmann::json object = nlohmann::json::object();
      for (const auto& [name, member] : value.items()) object[name] = anyValue(member);
      return object;
    }
    case Document::value_t::array: {
      nlohmann::json array = nlohmann::json::array();
      for (const auto& element : value) array.push_back(anyValue(element));
      return array;
    }
    case Document::value_t::string: return value.get<std::string>();
    case Document::value_t::boolean: return value.get<bool>();
    case Document::value_t::number_integer:
    case Document::value_t::number_unsigned:
    case Document::value_t::number_float: return value.get<double>();
    default: return nullptr;
  }
}

template <typename Record>
struct Field {
  std::string_view key;
  std::function<void(const Document&, Record&)> decode;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Fills record from an object: for each field the member with exactly its key,
// otherwise the last member whose key matches ignoring letter case. Every
// other member that matches a field is still checked for its JSON type.
template <typename Record>
void decodeRecord(const Document& value, Record& record, const std::vector<Field<Record>>& fields,
                  std::string_view recordName) {
  if (value.is_null()) return;
  if (!value.is_object()) throw DecodeError("cannot decode " + kindOf(value) + " into " + std::string(recordName));

  std::vector<const Document*> exact(fields.size(), nullptr);
  std::vector<const Document*> folded(fields.size(), nullptr);
  std::vector<std::pair<std::size_t, const Document*>> passedOver;
  for (const auto& [name, member] : value.items()) {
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
    if (index == fields.size()) continue;
    const Document*& slot = exactMatch ? exact[index] : folded[index];
    if (slot != nullptr) passedOver.emplace_back(index, slot);
    slot = &member;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (exact[i] != nullptr && folded[i] != nullptr) passedOver.emplace_back(i, folded[i]);
  }
  Record scratch;
  for (const auto& [index, member] : passedOver) fields[index].decode(*member, scratch);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Document* member = exact[i] != nullptr ? exact[i] : folded[i];
    if (member != nullptr) fields[i].decode(*member, record);
  }
}

const std::vector<Field<ImageDataItem>>& imageDataItemFields() {
  static const std::vector<Field<ImageDataItem>> fields = {
      {"url", [](const Document& v, ImageDataItem& r) { decodeString(v, "url", r.URL); }},
      {"b64_json", [](const Document& v, ImageDataItem& r) { decodeOptionalString(v, "b64_json", r.B64JSON); }},
      {"revised_prompt",
       [](const Document& v, ImageDataItem& r) { decodeOptionalString(v, "revised_prompt", r.RevisedPrompt); }},
  };
  return fields;
}

const std::vector<Field<ImageResponse>>& imageResponseFields() {
  static const std::vector<Field<ImageResponse>> fields = {
      {"created", [](const Document& v, ImageResponse& r) { decodeInteger(v, "created", r.Created); }},
      {"data",
       [](const Document& v, ImageResponse& r) {
         if (v.is_null()) {
           r.Data.clear();
           return;
         }
         if (!v.is_array()) wrongType(v, "data", "list of ImageDataItem");
         std::vector<ImageDataItem> items(v.size());
         for (std::size_t i = 0; i < v.size(); ++i) {
           decodeRecord(v[i], items[i], imageDataItemFields(), "ImageDataItem");
         }
         r.Data = std::move(items);
       }},
  };
  return fields;
}

#define OXLEN_STRING_FIELD(key, member) \
  {key, [](const Document& v, VideoStatus& r) { decodeString(v, key, r.member); }}
#define OXLEN_INTEGER_FIELD(key, member) \
  {key, [](const Document& v, VideoStatus& r) { decodeInteger(v, key, r.member); }}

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
       [](const Document& v, VideoStatus& r) {
         if (v.is_null()) {
           r.Error.reset();
         } else {
           r.Error = anyValue(v);
         }
       }},
  };
  return fields;
}

#undef OXLEN_STRING_FIELD
#undef OXLEN_INTEGER_FIELD

// A double as the default value format writes it: the shortest digits that
// read back to the same value, in exponent form when the decimal exponent is
// below -4 or at least 6.
std::string formatNumber(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::string sign;
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.remove_prefix(1);
  }
  std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponentText = text.substr(e + 1);
  if (!exponentText.empty() && exponentText[0] == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

  if (exponent < -4 || exponent >= 6) {
    std::string out = sign + digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  int point = exponent + 1;  // digits before the decimal point
  int count = static_cast<int>(digits.size());
  if (point <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  if (point >= count) return sign + digits + std::string(static_cast<std::size_t>(point - count), '0');
  return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
}

}  // namespace

std::string FormatDefaultValue(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "<nil>";
    case nlohmann::json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::string: return value.get<std::string>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return formatNumber(value.get<double>());
    case nlohmann::json::value_t::array: {
      std::string out = "[";
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ' ';
        first = false;
        out += FormatDefaultValue(element);
      }
      return out + "]";
    }
    case nlohmann::json::value_t::object: {
      // nlohmann's object is a std::map: already in ascending key order.
      std::string out = "map[";
      bool first = true;
      for (const auto& [name, member] : value.items()) {
        if (!first) out += ' ';
        first = false;
        out += name + ":" + FormatDefaultValue(member);
      }
      return out + "]";
    }
    default: return "<nil>";
  }
}

std::string VideoStatus::ResultURL() const { return !URL.empty() ? URL : RemixedFromVideoID; }

std::string VideoStatus::StableID() const {
  if (!VideoID.empty()) return VideoID;
  if (!TaskID.empty()) return TaskID;
  return ID;
}

std::string VideoStatus::FailureReason() const {
  if (!Error || Error->is_null()) return "unknown error";
  if (Error->is_string()) return Error->get<std::string>();
  if (Error->is_object()) {
    for (const char* key : {"message", "error_message", "error"}) {
      auto member = Error->find(key);
      if (member != Error->end() && member->is_string() && !member->get_ref<const std::string&>().empty()) {
        return member->get<std::string>();
      }
    }
  }
  return FormatDefaultValue(*Error);
}

std::string ResultURL(const VideoStatus* status) { return status != nullptr ? status->ResultURL() : ""; }
std::string StableID(const VideoStatus* status) { return status != nullptr ? status->StableID() : ""; }
std::string FailureReason(const VideoStatus* status) {
  return status != nullptr ? status->FailureReason() : "unknown error";
}

namespace {

void writeExtraBody(json::Writer& writer, const ExtraBodyMap& extra) {
  writer.beginObject();
  for (const auto& [name, value] : extra) {
    writer.key(name);
    json::WriteValue(writer, value);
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
  optionalString("image", request.Image);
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
  decodeRecord(parseDocument(text), response, imageResponseFields(), "ImageResponse");
}

void DecodeJSON(std::string_view text, VideoStatus& status) {
  decodeRecord(parseDocument(text), status, videoStatusFields(), "VideoStatus");
}

}  // namespace oxlen
