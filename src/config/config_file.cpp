#include "config/config_file.h"

#include <system_error>

#include "config/config.h"
#include "platform/files.h"
#include "text/replacing.h"
#include "text/trimming.h"

namespace config {

namespace {

constexpr std::string_view keyPrefix = "api_key:";
constexpr unsigned directoryMode = 0700;
constexpr unsigned newFileMode = 0600;

}  // namespace

void CheckFileCanHold(std::string_view key) {
  if (key.find_first_of("\r\n") != std::string_view::npos) {
    throw KeyStoreError("api key contains a line break and cannot be saved to the config file");
  }
  if (key.ends_with('"')) {
    throw KeyStoreError("api key ends with a double quote and cannot be saved to the config file");
  }
}

std::string QuoteForFile(std::string_view key) {
  // Backslashes go first; otherwise the one added before a quote would be doubled too.
  std::string escaped = text::ReplaceAll(text::ReplaceAll(key, "\\", "\\\\"), "\"", "\\\"");
  return "\"" + escaped + "\"";
}

std::string ParseAPIKey(std::string_view content) {
  std::size_t at = 0;
  while (at <= content.size()) {
    std::size_t newline = content.find('\n', at);
    std::size_t end = newline == std::string_view::npos ? content.size() : newline;
    std::string_view line = text::TrimUnicodeSpace(content.substr(at, end - at));
    // On the last line this steps past content.size(), which ends the loop.
    at = end + 1;
    if (!line.starts_with(keyPrefix)) {
      continue;
    }
    std::string_view value = text::TrimUnicodeSpace(line.substr(keyPrefix.size()));
    while (value.starts_with('"')) {
      value.remove_prefix(1);
    }
    while (value.ends_with('"')) {
      value.remove_suffix(1);
    }
    // Quotes first, the reverse of QuoteForFile: the key a\"b is stored as a\\\"b, becomes a\\"b
    // here, then a\"b again.
    return text::ReplaceAll(text::ReplaceAll(value, "\\\"", "\""), "\\\\", "\\");
  }
  return std::string();
}

FileConfig ReadFileConfig(const platform::Environment& environment) {
  const std::string path = ConfigPath(environment);
  std::string content;
  try {
    content = platform::ReadFile(path);
  } catch (const std::system_error& error) {
    if (platform::IsNotFound(error)) {
      return FileConfig{};
    }
    throw;
  }
  return FileConfig{ParseAPIKey(content)};
}

void SaveFileAPIKey(const std::string& key, const platform::Environment& environment) {
  CheckFileCanHold(key);
  const std::string path = ConfigPath(environment);
  std::string directory = platform::JoinPath({path, ".."});
  platform::CreateDirectories(directory, directoryMode);
  // A key set killed half way may have left the key in a temporary file.
  platform::RemoveAbandonedTemporaryFiles(path);
  platform::WriteFileAtomic(path, "api_key: " + QuoteForFile(key) + "\n", newFileMode);
}

void RemoveFileConfig(const platform::Environment& environment) {
  const std::string path = ConfigPath(environment);
  platform::RemoveAbandonedTemporaryFiles(path);
  platform::RemoveRegularFile(path);
}

}  // namespace config
