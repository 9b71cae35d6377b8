#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oxlen {

// The media type for a file extension (with its ".", any letter case), or
// "application/octet-stream" when the table has no row for it.
std::string MediaTypeForExtension(std::string_view extension);

// The media type a local file is sent with, from its path's extension.
std::string MediaTypeForPath(std::string_view path);

// What the media-type table stores for one row of the system's own table, or
// nothing when the row is ignored: ".js" as plain text, and values that are
// not type "/" subtype with optional ";" name "=" value parameters. A "text/"
// value without a charset gets "charset=utf-8" and is rewritten in lower case
// with its parameters in name order; any other is kept as written.
std::optional<std::string> SystemMediaTypeValue(std::string_view extension, std::string_view mediaType);

// The extension of a path: from the last "." to the end, or "" when a slash,
// a backslash or the start of the text comes before any ".".
std::string_view ExtensionOf(std::string_view path);

}  // namespace oxlen
