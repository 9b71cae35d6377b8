#pragma once

// The config file store. Internal to the config module; the declarations are
// here so that tests can reach the format rules directly.

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace config {

struct FileConfig {
  std::string APIKey;  // empty when the file has no api_key line
};

// The key in the file's double-quoted form: backslashes doubled, then double
// quotes backslashed, then wrapped in double quotes. Nothing else is escaped.
std::string QuoteForFile(std::string_view key);

// The key of a config file's content: the first line starting with "api_key:"
// once trimmed of Unicode white space (so that a carriage return left by
// Windows line ends goes too) gives it, with its surrounding double quotes
// removed and its escapes undone; empty when no line matches.
std::string ParseAPIKey(std::string_view content);

// Throws for a key the reading rule cannot give back unchanged (one holding
// a line feed or carriage return, or ending in a double quote): saving it
// would silently store a different key.
void CheckFileCanHold(std::string_view key);

// A missing file (or directory) reads as an empty FileConfig.
FileConfig ReadFileConfig(const platform::Environment& environment = platform::ProcessEnvironment());

// Writes "api_key: <quoted key>\n" as the whole file, replacing it in one
// step; CheckFileCanHold first, so a refused key leaves the file untouched.
// Temporary files that killed earlier saves left are deleted first.
void SaveFileAPIKey(const std::string& key, const platform::Environment& environment = platform::ProcessEnvironment());

// Deletes the file and the temporary files that killed saves left; a missing
// one is not an error.
void RemoveFileConfig(const platform::Environment& environment = platform::ProcessEnvironment());

}  // namespace config
