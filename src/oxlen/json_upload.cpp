#include "oxlen/json_upload.h"

#include <algorithm>
#include <cstring>

namespace oxlen {

namespace {
constexpr std::size_t escapeStep = 64 * 1024;
}

void JSONUploadBody::append(std::string_view text) {
  if (pieces_.empty() || !pieces_.back().raw.empty() || pieces_.back().source != nullptr) pieces_.push_back({});
  pieces_.back().text.append(text);
  size_ += text.size();
}

void JSONUploadBody::appendStringContent(std::string_view raw, json::StringLifetime lifetime) {
  if (lifetime != json::StringLifetime::Sink || raw.size() < ReferenceThreshold) {
    json::Sink::appendStringContent(raw, lifetime);
    return;
  }
  pieces_.push_back({std::string(), raw});
  size_ += json::EscapedLength(raw);
}

void JSONUploadBody::appendStringSource(json::StringSource& source) {
  pieces_.push_back({std::string(), std::string_view(), &source});
  size_ += source.size();
}

std::size_t JSONUploadBody::read(char* out, std::size_t capacity) {
  std::size_t copied = 0;
  while (copied < capacity && piece_ < pieces_.size()) {
    const Piece& piece = pieces_[piece_];
    if (piece.source != nullptr) {
      // Restarted when reached, so every pass (a redirect sends the body again) reads it whole.
      if (!sourceStarted_) {
        piece.source->restart();
        sourceStarted_ = true;
      }
      std::size_t n = piece.source->read(out + copied, capacity - copied);
      if (n == 0) {
        ++piece_;
        sourceStarted_ = false;
      }
      copied += n;
      continue;
    }
    if (piece.raw.empty()) {
      std::size_t n = std::min(capacity - copied, piece.text.size() - offset_);
      std::memcpy(out + copied, piece.text.data() + offset_, n);
      copied += n;
      offset_ += n;
      if (offset_ == piece.text.size()) {
        ++piece_;
        offset_ = 0;
      }
      continue;
    }
    if (escapedOffset_ == escaped_.size()) {
      if (offset_ >= piece.raw.size()) {
        ++piece_;
        offset_ = 0;
        escaped_.clear();
        escapedOffset_ = 0;
        continue;
      }
      escaped_.clear();
      escapedOffset_ = 0;
      offset_ = json::AppendEscapedPiece(escaped_, piece.raw, offset_, offset_ + escapeStep);
    }
    std::size_t n = std::min(capacity - copied, escaped_.size() - escapedOffset_);
    std::memcpy(out + copied, escaped_.data() + escapedOffset_, n);
    copied += n;
    escapedOffset_ += n;
  }
  return copied;
}

void JSONUploadBody::rewind() {
  piece_ = 0;
  offset_ = 0;
  escaped_.clear();
  escapedOffset_ = 0;
  sourceStarted_ = false;
}

}  // namespace oxlen
