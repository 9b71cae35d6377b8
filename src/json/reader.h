#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Throws DecodeError unless text is exactly one JSON value with optional
// white space around it. A byte-order mark is not white space. Bytes that
// are not UTF-8 are allowed inside strings (they read as U+FFFD).
void CheckJSON(std::string_view text);

// Walks text that CheckJSON accepted; on other text its results are undefined.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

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
