#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/writer.h"
#include "platform/file_reader.h"

namespace oxlen {

// A local file sent as "data:<media type>;base64,<content>", encoded block by
// block as the value is read, so memory stays the same whatever the file's
// size; the socket's buffer lets the encoding of one block overlap with the
// sending of the one before. The length is fixed by the file's size when it
// was opened: a file that then grows, shrinks or fails to read makes read()
// throw the file error (clierrors::FileIO) rather than yield a value of
// another length.
class LocalImage final : public json::StringSource {
public:
  LocalImage(std::string path, platform::FileReader file, std::uint64_t fileSize, std::string mediaType);
  LocalImage(const LocalImage&) = delete;
  LocalImage& operator=(const LocalImage&) = delete;

  std::uint64_t size() const override;
  void restart() override;
  std::size_t read(char* out, std::size_t capacity) override;

  // The whole data URI as text.
  std::string dataURI();

private:
  // Reads and encodes the next block of the file into block_.
  void produceNext();
  [[noreturn]] void fail(const std::string& cause) const;

  const std::string path_;
  platform::FileReader file_;
  const std::uint64_t fileSize_;
  const std::string mediaType_;
  std::string prefix_;  // "data:<media type>;base64," in escaped form

  std::unique_ptr<char[]> raw_;    // the block as read from the file
  std::unique_ptr<char[]> block_;  // the block encoded
  std::size_t blockSize_ = 0;
  std::uint64_t fileLeft_ = 0;

  // The reader's position.
  std::size_t prefixOffset_ = 0;
  std::size_t blockOffset_ = 0;
};

// One input image as it goes to the service: a text sent as it is (a URL, a
// data URI, "") or a local file whose data URI is produced while the request
// is written.
class MediaInput {
public:
  MediaInput() = default;
  MediaInput(std::string text) : text_(std::move(text)) {}  // NOLINT: a text is a complete input
  MediaInput(const char* text) : text_(text) {}             // NOLINT
  explicit MediaInput(std::shared_ptr<LocalImage> file) : file_(std::move(file)) {}

  bool empty() const { return !file_ && text_.empty(); }
  // The value as one JSON string.
  void write(json::Writer& writer) const;
  // The whole value as text; a file is read in full.
  std::string text() const;

private:
  std::string text_;
  std::shared_ptr<LocalImage> file_;
};

// The input for one --image value: "" stays "", URLs and data URIs go through
// unchanged, and anything else is a local file, opened and sized here and
// read only when the value is written. A file without a size to announce (a
// pipe, a device, or a size of 0, which some generated files report whatever
// they hold) is read whole at once. Throws std::system_error when the file
// cannot be opened or read, with a text like "open <path>: no such file or
// directory".
MediaInput OpenMediaInput(const std::string& input);

// The text of OpenMediaInput(input), file contents included.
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
