#include "config/config_file.h"

#include <stdexcept>
#include <system_error>

#include "config/config.h"
#include "platform/files.h"
#include "text/utf8.h"

namespace config {

namespace {

constexpr std::string_view keyPrefix = "api_key:";
constexpr unsigned directoryMode = 0700;
constexpr unsigned newFileMode = 0600;

bool isUnicodeSpace(char32_t c) {
  switch (c) {
    case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case U' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(from, at)) != std::string_view::npos; at = found + from.size()) {
    result.append(text.substr(at, found - at));
    result.append(to);
  }
  result.append(text.substr(at));
  return result;
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool seenNonSpace = false;
  for (std::size_t at = 0; at < text.size();) {
    const text::DecodedRune rune = text::DecodeRune(text.substr(at));
    if (!isUnicodeSpace(rune.rune)) {
      if (!seenNonSpace) {
        begin = at;
        seenNonSpace = true;
      }
      end = at + rune.width;
    }
    at += rune.width;
  }
  return seenNonSpace ? text.substr(begin, end - begin) : std::string_view();
}

void checkFileCanHold(std::string_view key) {
  if (key.find_first_of("\r\n") != std::string_view::npos) {
    throw std::runtime_error("api key contains a line break and cannot be saved to the config file");
  }
  if (key.ends_with('"')) {
    throw std::runtime_error("api key ends with a double quote and cannot be saved to the config file");
  }
}

std::string quote(std::string_view key) {
  std::string escaped = replaceAll(replaceAll(key, "\\", "\\\\"), "\"", "\\\"");
  return "\"" + escaped + "\"";
}

std::string parseAPIKey(std::string_view content) {
  std::size_t at = 0;
  while (at <= content.size()) {
    std::size_t newline = content.find('\n', at);
    std::size_t end = newline == std::string_view::npos ? content.size() : newline;
    std::string_view line = trimSpace(content.substr(at, end - at));
    at = end + 1;
    if (!line.starts_with(keyPrefix)) {
      continue;
    }
    std::string_view value = trimSpace(line.substr(keyPrefix.size()));
    while (value.starts_with('"')) {
      value.remove_prefix(1);
    }
    while (value.ends_with('"')) {
      value.remove_suffix(1);
    }
    return replaceAll(replaceAll(value, "\\\"", "\""), "\\\\", "\\");
  }
  return std::string();
}

fileConfig readFileConfig() {
  const std::string path = ConfigPath();
  std::string content;
  try {
    content = platform::ReadFile(path);
  } catch (const std::system_error& error) {
    if (platform::IsNotFound(error)) {
      return fileConfig{};
    }
    throw;
  }
  return fileConfig{parseAPIKey(content)};
}

void saveFileAPIKey(const std::string& key) {
  checkFileCanHold(key);
  const std::string path = ConfigPath();
  std::string directory = platform::JoinPath({path, ".."});
  platform::CreateDirectories(directory, directoryMode);
  // A key set killed half way may have left the key in a temporary file.
  platform::RemoveAbandonedTemporaryFiles(path);
  platform::WriteFileAtomic(path, "api_key: " + quote(key) + "\n", newFileMode);
}

void removeFileConfig() {
  const std::string path = ConfigPath();
  platform::RemoveAbandonedTemporaryFiles(path);
  platform::RemoveFileIfExists(path);
}

}  // namespace config
