#include "oxlen/local_image.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "clierrors/clierrors.h"
#include "text/base64.h"

namespace oxlen {

char* LocalImageBlocks::Raw() {
  if (!raw_) raw_ = std::make_unique_for_overwrite<char[]>(BlockBytes);
  return raw_.get();
}

char* LocalImageBlocks::Encoded() {
  if (!encoded_) encoded_ = std::make_unique_for_overwrite<char[]>(EncodedBytes);
  return encoded_.get();
}

LocalImage::LocalImage(std::string path, std::uint64_t fileSize, std::string mediaType,
                       std::shared_ptr<LocalImageBlocks> blocks)
    : path_(std::move(path)),
      fileSize_(fileSize),
      mediaType_(std::move(mediaType)),
      blocks_(std::move(blocks)),
      fileLeft_(fileSize) {
  prefix_ = "data:";
  json::AppendEscaped(prefix_, mediaType_);
  prefix_ += ";base64,";
}

std::uint64_t LocalImage::Size() const { return prefix_.size() + text::Base64Encoder::EncodedLength(fileSize_); }

void LocalImage::Fail(const std::string& cause) const { throw clierrors::FileIO(cause); }

// The announced length no longer holds: the exchange must end, not send other bytes.
void LocalImage::FailChangedSize() const { Fail("read " + path_ + ": the file changed size while it was being sent"); }

void LocalImage::Restart() {
  file_.reset();  // a pass cut short left it open
  fileLeft_ = fileSize_;
  prefixOffset_ = 0;
  blockSize_ = blockOffset_ = 0;
  try {
    file_.emplace(path_);
  } catch (const std::system_error& error) {
    Fail(error.what());
  }
  // Changed since it was sized, before the request: caught before any of it is sent.
  if (file_->Size() != fileSize_) FailChangedSize();
}

void LocalImage::Release() { file_.reset(); }

void LocalImage::ProduceNext() {
  if (!file_) throw std::logic_error("a local image read without Restart()");
  char* raw = blocks_->Raw();
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(fileLeft_, BlockBytes));
  std::size_t got = 0;
  bool longer = false;
  try {
    got = file_->Read(raw, count);
    if (got == count && count == fileLeft_) {
      char extra;
      longer = file_->Read(&extra, 1) != 0;
    }
  } catch (const std::system_error& error) {
    Fail(error.what());
  }
  if (got < count || longer) FailChangedSize();
  fileLeft_ -= count;
  if (fileLeft_ == 0) file_.reset();  // all read: the next file may have the descriptor
  blockSize_ = text::EncodeBase64Into(std::string_view(raw, count), blocks_->Encoded());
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
    std::memcpy(out + copied, blocks_->Encoded() + blockOffset_, n);
    blockOffset_ += n;
    copied += n;
  }
  return copied;
}

}  // namespace oxlen
