#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oxlen {

// The text to send for one input image: "" stays "", URLs and data URIs go
// through unchanged, and anything else is read as a local file and sent as
// "data:<media type>;base64,<content>". Throws std::system_error when the file
// cannot be read, with a text like "open <path>: no such file or directory".
std::string NormalizeMediaInput(const std::string& input);

// The media type for a file extension (with its ".", any letter case), or
// "application/octet-stream" when the table has no row for it.
std::string MediaTypeForExtension(std::string_view extension);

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
