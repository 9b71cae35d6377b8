#include "oxlen/json_upload.h"

#include <algorithm>
#include <cstring>

namespace oxlen {

void JSONUploadBody::Append(std::string_view text) {
  if (pieces_.empty() || pieces_.back().Source) pieces_.push_back({});
  pieces_.back().Text.append(text);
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
    if (piece.Source) {
      // Restarted when reached, so every pass (a redirect sends the body again) reads it whole.
      if (!sourceStarted_) {
        piece.Source->Restart();
        sourceStarted_ = true;
      }
      std::size_t n = piece.Source->Read(out + copied, capacity - copied);
      if (n == 0) {
        ++piece_;
        sourceStarted_ = false;
      }
      copied += n;
      continue;
    }
    std::size_t n = std::min(capacity - copied, piece.Text.size() - offset_);
    std::memcpy(out + copied, piece.Text.data() + offset_, n);
    copied += n;
    offset_ += n;
    if (offset_ == piece.Text.size()) {
      ++piece_;
      offset_ = 0;
    }
  }
  return copied;
}

void JSONUploadBody::Rewind() {
  // The source in the middle lets go of its file before the others are read again.
  if (sourceStarted_) pieces_[piece_].Source->Release();
  piece_ = 0;
  offset_ = 0;
  sourceStarted_ = false;
}

}  // namespace oxlen
