#include "oxlen/media_input.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "oxlen/local_image.h"
#include "oxlen/media_types.h"
#include "platform/file_reader.h"
#include "text/base64.h"
#include "url/url.h"

namespace oxlen {

namespace {

// Reads a file of unknown size to its end, encoding each chunk into out.
void appendFileAsBase64(platform::FileReader& file, std::string& out) {
  auto chunk = std::make_unique_for_overwrite<char[]>(LocalImage::BlockBytes);
  text::Base64Encoder encoder(out);
  for (;;) {
    std::size_t got = file.Read(chunk.get(), LocalImage::BlockBytes);
    if (got > 0) encoder.Update(std::string_view(chunk.get(), got));
    if (got < LocalImage::BlockBytes) break;
  }
  encoder.Finish();
}

}  // namespace

void MediaInput::Write(json::Writer& writer) const {
  if (content_) {
    writer.String(content_);
  } else {
    writer.String(text_);
  }
}

MediaInput OpenMediaInput(const std::string& input) {
  if (input.empty()) return {};
  if (url::IsRemoteOrData(input)) return input;
  std::string mediaType = MediaTypeForPath(input);
  platform::FileReader file(input);
  // Streamed only when the length can be announced before the file is read
  // and is worth streaming: a pipe or a device has none, and files that the
  // system makes up as they are read report 0 or a page they do not hold, so
  // what fits in one block is read whole (a directory fails here, on its
  // first read).
  if (std::optional<std::uint64_t> size = file.Size(); size && *size > LocalImage::BlockBytes) {
    return MediaInput(std::make_shared<LocalImage>(input, std::move(file), *size, std::move(mediaType)));
  }
  std::string out = "data:" + mediaType + ";base64,";
  appendFileAsBase64(file, out);
  return MediaInput(std::make_shared<json::TextSource>(std::move(out)));
}

}  // namespace oxlen
