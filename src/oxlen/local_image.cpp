/*
 * Streams a file as a base64 data URL of a length announced beforehand. Read first hands out the
 * prefix, then drains one encoded block at a time, calling ProduceNext whenever the block is used
 * up. Restart returns file, prefix and block positions to the start for another pass.
 */
#include "oxlen/local_image.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "clierrors/clierrors.h"
#include "text/base64.h"

namespace oxlen {

namespace {
// Four characters for every three bytes: 786432 bytes encode to 1048576 characters.
constexpr std::size_t blockText = LocalImage::BlockBytes / 3 * 4;
}  // namespace

LocalImage::LocalImage(std::string path, platform::FileReader file, std::uint64_t fileSize, std::string mediaType)
    : path_(std::move(path)),
      file_(std::move(file)),
      fileSize_(fileSize),
      mediaType_(std::move(mediaType)),
      fileLeft_(fileSize) {
  prefix_ = "data:";
  // Escaped here because Size counts the prefix exactly as it is sent.
  json::AppendEscaped(prefix_, mediaType_);
  prefix_ += ";base64,";
}

std::uint64_t LocalImage::Size() const { return prefix_.size() + text::Base64Encoder::EncodedLength(fileSize_); }

void LocalImage::Fail(const std::string& cause) const { throw clierrors::FileIO(cause); }

void LocalImage::Restart() {
  try {
    file_.Rewind();
  } catch (const std::system_error& error) {
    Fail(error.what());
  }
  fileLeft_ = fileSize_;
  prefixOffset_ = 0;
  // Equal offsets mean no block is pending, so the next Read encodes from the start of the file.
  blockSize_ = blockOffset_ = 0;
}

void LocalImage::ProduceNext() {
  if (!raw_) {
    raw_ = std::make_unique_for_overwrite<char[]>(BlockBytes);
    block_ = std::make_unique_for_overwrite<char[]>(blockText);
  }
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(fileLeft_, BlockBytes));
  std::size_t got = 0;
  bool longer = false;
  try {
    got = file_.Read(raw_.get(), count);
    // On the last block one more byte is requested: getting it shows that the file has grown.
    if (got == count && count == fileLeft_) {
      char extra;
      longer = file_.Read(&extra, 1) != 0;
    }
  } catch (const std::system_error& error) {
    Fail(error.what());
  }
  // The announced length no longer holds: the exchange must end, not send other bytes.
  if (got < count || longer) Fail("read " + path_ + ": the file changed size while it was being sent");
  fileLeft_ -= count;
  // Only the last block can have a length that is not a multiple of three, so padding appears only
  // at the end.
  blockSize_ = text::EncodeBase64Into(std::string_view(raw_.get(), count), block_.get());
  blockOffset_ = 0;
}

std::size_t LocalImage::Read(char* out, std::size_t capacity) {
  std::size_t copied = 0;
  if (prefixOffset_ < prefix_.size()) {
    const std::size_t n = std::min(capacity, prefix_.size() - prefixOffset_);
    std::memcpy(out, prefix_.data() + prefixOffset_, n);
    prefixOffset_ += n;
    copied = n;
  }
  while (copied < capacity) {
    if (blockOffset_ == blockSize_) {
      if (fileLeft_ == 0) break;
      ProduceNext();
    }
    const std::size_t n = std::min(capacity - copied, blockSize_ - blockOffset_);
    std::memcpy(out + copied, block_.get() + blockOffset_, n);
    blockOffset_ += n;
    copied += n;
  }
  return copied;
}

}  // namespace oxlen
