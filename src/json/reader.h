#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace json {

// A reply that does not fit its record: a JSON syntax error or a member of
// the wrong JSON type.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The service's replies are read in two passes over the received text and
// never become a document tree: CheckJSON proves the text is one JSON value,
// then a Cursor walks it straight into the records. Neither recurses, so
// any nesting is walked with a small stack.

// A text that is exactly one JSON value: only CheckJSON makes one (and a
// Cursor, of a value inside one), so that a Cursor never walks past the end
// of a text nobody checked.
class CheckedJSON {
 public:
  const std::string& Text() const { return text_; }
  // Hands the text back; what is left is the value null.
  std::string Release() &&;

 private:
  friend CheckedJSON CheckJSON(std::string&& text);
  friend class Cursor;
  explicit CheckedJSON(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

// Takes text when it is exactly one JSON value with optional white space
// around it; throws DecodeError otherwise, and text is then left as it was.
// A byte-order mark is not white space. Bytes that are not UTF-8 are allowed
// inside strings (they read as U+FFFD).
CheckedJSON CheckJSON(std::string&& text);

// Walks a checked text, which must outlive it.
class Cursor {
 public:
  explicit Cursor(const CheckedJSON& checked) : text_(checked.Text()) {}
  Cursor(CheckedJSON&&) = delete;

  // The first byte of the next value: '{', '[', '"', 't', 'f', 'n', or the
  // first byte of a number.
  char Peek();

  // At '{': then NextMember until it returns false, reading each member's
  // value (or skipping it) in between.
  void BeginObject();
  bool NextMember(std::string& key);
  // At '[': then NextElement until it returns false.
  void BeginArray();
  bool NextElement();

  // A string value, with escapes decoded; bytes that are not UTF-8 and lone
  // surrogate escapes read as U+FFFD.
  void ReadString(std::string& out);
  // A number as written.
  std::string_view ReadNumber();
  bool ReadBool();
  void ReadNull();
  // Skips the next value and returns its text.
  std::string_view SkipValue();
  // Skips the next value and returns a copy of its text, checked as it is.
  CheckedJSON CopyValue();

 private:
  void SkipSpace();
  void SkipString();

  std::string_view text_;
  std::size_t pos_ = 0;
};

// A short description of the next value for error texts: "object", "array",
// "string", "bool", "null" or "number <as written>". Consumes a number.
std::string DescribeValue(Cursor& cursor);

}  // namespace json
