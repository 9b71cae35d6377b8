#pragma once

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
  // For a progress line: unsafe characters and the backslash escaped.
  std::string ForLine() const { return text::EscapeUnsafe(text_); }
  // For a result line: unsafe characters and the backslash percent-encoded.
  std::string ForURL() const { return text::PercentEncodeUnsafe(text_); }

  bool Empty() const { return text_.empty(); }
  friend bool operator==(const ServiceText& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const ServiceText& a, const ServiceText& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
};

}  // namespace oxlen
