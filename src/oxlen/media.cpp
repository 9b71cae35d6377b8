#include "oxlen/media.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "oxlen/base64.h"
#include "url/url.h"
#include "platform/files.h"
#include "platform/large_text.h"

namespace oxlen {

namespace {

// Read in multiples of three bytes, so every chunk encodes without carry.
constexpr std::size_t kReadChunk = 3 * 1024 * 1024;

const std::map<std::string, std::string, std::less<>>& mediaTypes() {
  static const std::map<std::string, std::string, std::less<>> table = {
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

// Lower-cases an extension for the lookup. Every row is ASCII, so besides
// ASCII only the two characters whose lower case is an ASCII letter matter:
// U+0130 (capital I with dot, lower case "i") and U+212A (Kelvin sign, "k").
// Other characters are kept as they are; they can match no row either way.
std::string lowerCaseForLookup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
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

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads the file in chunks and encodes each straight into out, which is
// reserved to its final size first: the file is never held whole as bytes.
void appendFileAsBase64(const std::string& path, std::string& out) {
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw platform::SystemError(errno != 0 ? errno : ENOENT, "open " + path);
  std::error_code sizeError;
  auto size = std::filesystem::file_size(path, sizeError);
  if (!sizeError) platform::ReserveLargeText(out, static_cast<std::size_t>(Base64Encoder::EncodedLength(size)));

  auto chunk = std::make_unique<char[]>(kReadChunk);
  Base64Encoder encoder(out);
  for (;;) {
    errno = 0;
    std::size_t got = std::fread(chunk.get(), 1, kReadChunk, file.get());
    if (got > 0) encoder.update(std::string_view(chunk.get(), got));
    if (got < kReadChunk) {
      if (std::ferror(file.get())) throw platform::SystemError(errno != 0 ? errno : EIO, "read " + path);
      break;
    }
  }
  encoder.finish();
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

std::string MediaTypeForExtension(std::string_view extension) {
  const auto& table = mediaTypes();
  if (auto row = table.find(extension); row != table.end()) return row->second;
  if (auto row = table.find(lowerCaseForLookup(extension)); row != table.end()) return row->second;
  return "application/octet-stream";
}

std::string NormalizeMediaInput(const std::string& input) {
  if (input.empty()) return {};
  if (url::isRemoteOrData(input)) return input;
  std::string mediaType = MediaTypeForExtension(lowerCaseForLookup(ExtensionOf(input)));
  std::string out = "data:" + mediaType + ";base64,";
  appendFileAsBase64(input, out);
  return out;
}

}  // namespace oxlen
