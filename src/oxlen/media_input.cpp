#include "oxlen/media_input.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "oxlen/local_image.h"
#include "oxlen/media_types.h"
#include "platform/file_reader.h"
#include "text/base64.h"
#include "url/url.h"

namespace oxlen {

namespace {

// Reads a file of unknown size to its end, encoding each chunk into out.
void appendFileAsBase64(platform::FileReader& file, LocalImageBlocks& blocks, std::string& out) {
  char* chunk = blocks.Raw();
  text::Base64Encoder encoder(out);
  for (;;) {
    std::size_t got = file.Read(chunk, LocalImageBlocks::BlockBytes);
    if (got > 0) encoder.Update(std::string_view(chunk, got));
    if (got < LocalImageBlocks::BlockBytes) break;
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

MediaInput OpenMediaInput(const std::string& input, const std::shared_ptr<LocalImageBlocks>& blocks) {
  if (input.empty()) return {};
  if (url::IsRemoteOrData(input)) return input;
  std::string mediaType = MediaTypeForPath(input);
  platform::FileReader file(input);
  // Streamed only when the length can be announced before the file is read
  // and is worth streaming: a pipe or a device has none, and files that the
  // system makes up as they are read report 0 or a page they do not hold, so
  // what fits in one block is read whole (a directory fails here, on its
  // first read). A streamed file is closed here and opened again in its turn,
  // so that many of them need one descriptor at a time.
  if (std::optional<std::uint64_t> size = file.Size(); size && *size > LocalImage::BlockBytes) {
    return MediaInput(std::make_shared<LocalImage>(input, *size, std::move(mediaType), blocks));
  }
  std::string out = "data:" + mediaType + ";base64,";
  appendFileAsBase64(file, *blocks, out);
  return MediaInput(std::make_shared<json::TextSource>(std::move(out)));
}

std::vector<MediaInput> OpenMediaInputs(const std::vector<std::string>& inputs) {
  const auto blocks = std::make_shared<LocalImageBlocks>();
  std::vector<MediaInput> opened;
  opened.reserve(inputs.size());
  for (const std::string& input : inputs) opened.push_back(OpenMediaInput(input, blocks));
  return opened;
}

}  // namespace oxlen
