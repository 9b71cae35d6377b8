#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "json/writer.h"

namespace oxlen {

class LocalImageBlocks;

// One input image as it goes to the service: a text sent as it is (a URL, a
// data URI, "") or a local file's data URI, produced by its content source
// while the request is written. Move-only: the content has one owner until a
// request body takes its share to read it.
class MediaInput {
 public:
  MediaInput() = default;
  MediaInput(std::string text) : text_(std::move(text)) {}  // NOLINT: a text is a complete input
  MediaInput(const char* text) : text_(text) {}             // NOLINT
  explicit MediaInput(std::shared_ptr<json::StringSource> content) : content_(std::move(content)) {}
  MediaInput(MediaInput&&) = default;
  MediaInput& operator=(MediaInput&&) = default;
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;

  bool Empty() const { return !content_ && text_.empty(); }
  // The value as one JSON string.
  void Write(json::Writer& writer) const;

 private:
  std::string text_;
  std::shared_ptr<json::StringSource> content_;
};

// The input for one --image value: "" stays "", URLs and data URIs go through
// unchanged, and anything else is a local file, opened and sized here. A file
// larger than one block is closed again and read only when its value is
// written, through blocks; a smaller one, or one without a size to announce
// (a pipe, a device, or a size of 0, which some generated files report
// whatever they hold), is read whole at once. Throws std::system_error when
// the file cannot be opened or read, with a text like "open <path>: no such
// file or directory".
MediaInput OpenMediaInput(const std::string& input, const std::shared_ptr<LocalImageBlocks>& blocks);

// The inputs of one request, in order, its streamed files sharing one pair of
// blocks. Throws as OpenMediaInput does for the first input that fails.
std::vector<MediaInput> OpenMediaInputs(const std::vector<std::string>& inputs);

}  // namespace oxlen
