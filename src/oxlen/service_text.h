#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "text/unsafe_text.h"

namespace oxlen {

// Text that comes from the service: task ids, status words, failure reasons,
// URLs. It has no way onto a line but ForLine and ForURL, so nothing the
// service sends can break, forge or reorder a line of output. Raw serves what
// escapes it itself: a request that sends the text back, and the error
// envelope's JSON.
class ServiceText {
 public:
  ServiceText() = default;
  explicit ServiceText(std::string text) : text_(std::move(text)) {}

  const std::string& Raw() const { return text_; }

  // Hands text, escaped, to write in pieces of about PieceSize bytes: a large
  // text is never escaped whole. For a progress line (ForLine) unsafe
  // characters and the backslash are escaped; for a result line (ForURL)
  // they are percent-encoded.
  using PieceWriter = std::function<void(std::string_view piece)>;
  static constexpr std::size_t PieceSize = 64 * 1024;
  void ForLine(const PieceWriter& write) const { inPieces(text::AppendEscapedUnsafe, write); }
  void ForURL(const PieceWriter& write) const { inPieces(text::AppendPercentEncodedUnsafe, write); }

  bool Empty() const { return text_.empty(); }
  friend bool operator==(const ServiceText& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const ServiceText& a, const ServiceText& b) { return a.text_ == b.text_; }

 private:
  void inPieces(std::size_t (*escape)(std::string&, std::string_view, std::size_t, std::size_t),
                const PieceWriter& write) const {
    std::string piece;
    for (std::size_t offset = 0; offset < text_.size();) {
      piece.clear();
      offset = escape(piece, text_, offset, offset + PieceSize);
      write(piece);
    }
  }

  std::string text_;
};

}  // namespace oxlen
