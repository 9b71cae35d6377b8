#include "oxlen/media_types.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "platform/media_types.h"
#include "text/ascii_case.h"

namespace oxlen {

namespace {

using MediaTypeTable = std::map<std::string, std::string, std::less<>>;

const MediaTypeTable& builtInMediaTypes() {
  static const MediaTypeTable table = {
      {".avif", "image/avif"},
      {".css", "text/css; charset=utf-8"},
      {".gif", "image/gif"},
      {".htm", "text/html; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".wasm", "application/wasm"},
      {".webp", "image/webp"},
      {".xml", "text/xml; charset=utf-8"},
  };
  return table;
}

// A token of a media type: printable ASCII without blanks and separators.
bool isTokenChar(char c) {
  static constexpr std::string_view separators = "()<>@,;:\\\"/[]?=";
  return c > ' ' && c < 0x7F && separators.find(c) == std::string_view::npos;
}

std::size_t tokenEnd(std::string_view text, std::size_t at) {
  while (at < text.size() && isTokenChar(text[at])) ++at;
  return at;
}

std::size_t skipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}

struct ParsedMediaType {
  std::string TypeAndSubtype;                 // lower case
  std::map<std::string, std::string> Params;  // names lower case, values unquoted
};

// type "/" subtype, then any number of ";" name "=" value, where a value is a
// token or a double-quoted string; nothing when the text is not of that form.
std::optional<ParsedMediaType> parseMediaType(std::string_view text) {
  ParsedMediaType parsed;
  std::size_t at = skipBlanks(text, 0);
  std::size_t typeEnd = tokenEnd(text, at);
  if (typeEnd == at || typeEnd >= text.size() || text[typeEnd] != '/') return std::nullopt;
  std::size_t subtypeEnd = tokenEnd(text, typeEnd + 1);
  if (subtypeEnd == typeEnd + 1) return std::nullopt;
  parsed.TypeAndSubtype = text::ASCIILower(text.substr(at, subtypeEnd - at));
  at = skipBlanks(text, subtypeEnd);
  while (at < text.size()) {
    if (text[at] != ';') return std::nullopt;
    at = skipBlanks(text, at + 1);
    if (at == text.size()) break;  // a trailing ";" is tolerated
    std::size_t nameEnd = tokenEnd(text, at);
    if (nameEnd == at || nameEnd >= text.size() || text[nameEnd] != '=') return std::nullopt;
    std::string name = text::ASCIILower(text.substr(at, nameEnd - at));
    std::string value;
    at = nameEnd + 1;
    if (at < text.size() && text[at] == '"') {
      for (++at;; ++at) {
        if (at >= text.size()) return std::nullopt;
        if (text[at] == '"') break;
        if (text[at] == '\\' && ++at >= text.size()) return std::nullopt;
        value += text[at];
      }
      ++at;
    } else {
      std::size_t valueEnd = tokenEnd(text, at);
      if (valueEnd == at) return std::nullopt;
      value = text.substr(at, valueEnd - at);
      at = valueEnd;
    }
    if (!parsed.Params.emplace(std::move(name), std::move(value)).second) return std::nullopt;
    at = skipBlanks(text, at);
  }
  return parsed;
}

std::string formatMediaType(const ParsedMediaType& parsed) {
  std::string out = parsed.TypeAndSubtype;
  for (const auto& [name, value] : parsed.Params) {
    out += "; " + name + "=";
    bool token = !value.empty() && std::all_of(value.begin(), value.end(), isTokenChar);
    if (token) {
      out += value;
      continue;
    }
    out += '"';
    for (char c : value) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

// Lower-cases an extension for the lookup. Every built-in row is ASCII, so
// besides ASCII only the two characters whose lower case is an ASCII letter
// matter: U+0130 (capital I with dot, lower case "i") and U+212A (Kelvin sign,
// "k"). Other characters are kept as they are; the system's rows are stored
// under this same form, so they match it.
std::string lowerCaseForLookup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (text::IsASCIIUpper(static_cast<char>(c))) {
      out += text::ASCIILower(static_cast<char>(c));
    } else if (c == 0xC4 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB0) {
      out += 'i';
      ++i;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x84 &&
               static_cast<unsigned char>(text[i + 2]) == 0xAA) {
      out += 'k';
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The built-in rows completed by the system's: read once, at the first lookup.
const MediaTypeTable& mediaTypes() {
  static const MediaTypeTable table = [] {
    MediaTypeTable rows = builtInMediaTypes();
    for (const platform::SystemMediaType& row : platform::SystemMediaTypes()) {
      std::optional<std::string> value = SystemMediaTypeValue(row.Extension, row.MediaType);
      if (!value) continue;
      rows[row.Extension] = *value;
      rows[lowerCaseForLookup(row.Extension)] = *value;
    }
    return rows;
  }();
  return table;
}

}  // namespace

std::string_view ExtensionOf(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '.') return path.substr(i - 1);
    if (c == '/' || c == '\\') break;
  }
  return {};
}

std::optional<std::string> SystemMediaTypeValue(std::string_view extension, std::string_view mediaType) {
  // Some systems call scripts plain text; the built-in row is the one browsers expect.
  const bool plainText = mediaType == "text/plain" || mediaType == "text/plain; charset=utf-8";
  if (plainText && text::EqualASCIIFold(extension, ".js")) {
    return std::nullopt;
  }
  std::optional<ParsedMediaType> parsed = parseMediaType(mediaType);
  if (!parsed) return std::nullopt;
  if (mediaType.starts_with("text/") && !parsed->Params.contains("charset")) {
    parsed->Params.emplace("charset", "utf-8");
    return formatMediaType(*parsed);
  }
  return std::string(mediaType);
}

std::string MediaTypeForExtension(std::string_view extension) {
  const auto& table = mediaTypes();
  if (auto row = table.find(extension); row != table.end()) return row->second;
  if (auto row = table.find(lowerCaseForLookup(extension)); row != table.end()) return row->second;
  return "application/octet-stream";
}

std::string MediaTypeForPath(std::string_view path) {
  return MediaTypeForExtension(lowerCaseForLookup(ExtensionOf(path)));
}

}  // namespace oxlen
