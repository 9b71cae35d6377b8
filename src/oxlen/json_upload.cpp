#include "oxlen/json_upload.h"

#include <algorithm>
#include <cstring>

namespace oxlen {

void JSONUploadBody::Append(std::string_view text) {
  if (pieces_.empty() || pieces_.back().source) pieces_.push_back({});
  pieces_.back().text.append(text);
  size_ += text.size();
}

void JSONUploadBody::AppendStringSource(const std::shared_ptr<json::StringSource>& source) {
  pieces_.push_back({std::string(), source});
  size_ += source->Size();
}

std::size_t JSONUploadBody::Read(char* out, std::size_t capacity) {
  std::size_t copied = 0;
  while (copied < capacity && piece_ < pieces_.size()) {
    const Piece& piece = pieces_[piece_];
    if (piece.source) {
      // Restarted when reached, so every pass (a redirect sends the body again) reads it whole.
      if (!sourceStarted_) {
        piece.source->Restart();
        sourceStarted_ = true;
      }
      std::size_t n = piece.source->Read(out + copied, capacity - copied);
      if (n == 0) {
        ++piece_;
        sourceStarted_ = false;
      }
      copied += n;
      continue;
    }
    std::size_t n = std::min(capacity - copied, piece.text.size() - offset_);
    std::memcpy(out + copied, piece.text.data() + offset_, n);
    copied += n;
    offset_ += n;
    if (offset_ == piece.text.size()) {
      ++piece_;
      offset_ = 0;
    }
  }
  return copied;
}

void JSONUploadBody::Rewind() {
  // The source in the middle lets go of its file before the others are read again.
  if (sourceStarted_) pieces_[piece_].source->Release();
  piece_ = 0;
  offset_ = 0;
  sourceStarted_ = false;
}

}  // namespace oxlen
