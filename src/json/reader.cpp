#include "json/reader.h"

#include <vector>

#include "text/utf8.h"

namespace json {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Checks one JSON text without recursion: open containers are kept as one
// byte each on a heap stack.
class Checker {
 public:
  explicit Checker(std::string_view text) : text_(text) {}

  // Alternates between two states: wantValue set means a value must start here, clear means one
  // has just ended. For [1,2] the '[' is pushed and the loop restarts, 1 clears the flag, ',' sets
  // it again, 2 clears it and ']' pops; with the stack empty only white space may remain.
  void run() {
    std::vector<char> open;
    bool wantValue = true;
    for (;;) {
      if (wantValue) {
        skipSpace();
        char c = next("a value");
        if (c == '{' || c == '[') {
          ++pos_;
          skipSpace();
          char close = c == '{' ? '}' : ']';
          // An empty container is finished at once and never pushed. A closing byte is accepted
          // only here or after a value, so [1,] fails when the loop looks for a value after the
          // comma.
          if (pos_ < text_.size() && text_[pos_] == close) {
            ++pos_;
          } else {
            open.push_back(c);
            if (c == '{') memberName();
            continue;
          }
        } else {
          scalar(c);
        }
        wantValue = false;
      }
      // After a value: the end of the text, or what the enclosing container allows.
      skipSpace();
      if (open.empty()) {
        if (pos_ != text_.size()) fail("unexpected text after the value");
        return;
      }
      char c = next(open.back() == '{' ? "',' or '}'" : "',' or ']'");
      ++pos_;
      if (c == ',') {
        // In an object the next name and colon are consumed here, so {"a":1,} fails for lack of a
        // name.
        if (open.back() == '{') memberName();
        wantValue = true;
      } else if (c == (open.back() == '{' ? '}' : ']')) {
        open.pop_back();
      } else {
        --pos_;
        fail(std::string("unexpected ") + describe(c) + ", expected " +
             (open.back() == '{' ? "',' or '}'" : "',' or ']'"));
      }
    }
  }

 private:
  // pos_ counts from 0 and the message from 1, so callers leave pos_ on the byte to blame,
  // stepping back if they have already passed it.
  [[noreturn]] void fail(const std::string& what) const {
    throw DecodeError("syntax error at byte " + std::to_string(pos_ + 1) + ": " + what);
  }

  static std::string describe(char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) {
      const char* digits = "0123456789ABCDEF";
      return std::string("byte 0x") + digits[byte >> 4] + digits[byte & 15];
    }
    return std::string("'") + c + "'";
  }

  // The byte at the current position; the end of the text fails.
  char next(const char* expected) const {
    if (pos_ >= text_.size()) fail(std::string("unexpected end of input; expected ") + expected);
    return text_[pos_];
  }

  void skipSpace() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
  }

  // A member name and its colon; the value follows.
  void memberName() {
    skipSpace();
    char c = next("a member name");
    if (c != '"') fail("unexpected " + describe(c) + ", expected a member name");
    string();
    skipSpace();
    c = next("':'");
    if (c != ':') fail("unexpected " + describe(c) + ", expected ':'");
    ++pos_;
  }

  void scalar(char c) {
    switch (c) {
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        if (c == '-' || isDigit(c)) return number();
        fail("unexpected " + describe(c) + ", expected a value");
    }
  }

  void literal(std::string_view word) {
    // substr stops at the end of the text, so a cut-off word such as tru just compares unequal.
    // For nullx the word matches and run() rejects the x.
    if (text_.substr(pos_, word.size()) != word) fail("invalid literal, expected " + std::string(word));
    pos_ += word.size();
  }

  void digits() {
    if (pos_ >= text_.size() || !isDigit(text_[pos_])) fail("invalid number, expected a digit");
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
  }

  void number() {
    if (text_[pos_] == '-') ++pos_;
    // A leading zero stands alone: in 012 the number ends after the 0 and run() rejects the 1.
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
    } else {
      digits();
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      digits();
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      digits();
    }
  }

  void string() {
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size()) fail("unexpected end of input in a string");
      auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return;
      }
      if (c < 0x20) fail("control character " + describe(static_cast<char>(c)) + " in a string");
      if (c != '\\') {
        ++pos_;
        continue;
      }
      ++pos_;
      if (pos_ >= text_.size()) fail("unexpected end of input in a string");
      char escape = text_[pos_++];
      if (escape == 'u') {
        for (int i = 0; i < 4; ++i, ++pos_) {
          if (pos_ >= text_.size() || hexValue(text_[pos_]) < 0) fail("invalid \\u escape in a string");
        }
      } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
        --pos_;
        fail("invalid escape " + describe(escape) + " in a string");
      }
    }
  }

  std::string_view text_;
  // Never passes text_.size(), because each advance follows a check that the byte is there.
  std::size_t pos_ = 0;
};

// Needs four hex digits at the front, which CheckJSON has proved; the -1 for any other byte would
// spoil the sum.
char32_t hex4(std::string_view text) {
  char32_t value = 0;
  for (char c : text.substr(0, 4)) value = value * 16 + static_cast<char32_t>(hexValue(c));
  return value;
}

}  // namespace

std::string CheckedJSON::Release() && {
  std::string text = std::move(text_);
  text_ = "null";
  return text;
}

CheckedJSON CheckJSON(std::string&& text) {
  Checker(text).run();
  return CheckedJSON(std::move(text));
}

void Cursor::SkipSpace() {
  while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
}

// Moves over white space but leaves the value unread, so it can be called repeatedly. At the end
// of the text it returns a zero byte.
char Cursor::Peek() {
  SkipSpace();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

void Cursor::BeginObject() {
  SkipSpace();
  ++pos_;
}

// The previous member's value must already be read or skipped, so that the cursor stands before
// ',' or '}'. The first member has no comma, hence the optional step. On true the cursor is just
// past the colon.
bool Cursor::NextMember(std::string& key) {
  SkipSpace();
  if (text_[pos_] == '}') {
    ++pos_;
    return false;
  }
  if (text_[pos_] == ',') ++pos_;
  ReadString(key);
  SkipSpace();
  ++pos_;  // the colon
  return true;
}

void Cursor::BeginArray() { BeginObject(); }

bool Cursor::NextElement() {
  SkipSpace();
  if (text_[pos_] == ']') {
    ++pos_;
    return false;
  }
  if (text_[pos_] == ',') ++pos_;
  return true;
}

void Cursor::SkipString() {
  ++pos_;
  while (text_[pos_] != '"') pos_ += text_[pos_] == '\\' ? 2u : 1u;
  ++pos_;
}

void Cursor::ReadString(std::string& out) {
  SkipSpace();
  std::size_t start = pos_ + 1;
  SkipString();
  std::string_view raw = text_.substr(start, pos_ - 1 - start);
  out.clear();
  // The decoded text is never longer than the escaped one, unless bytes that are not UTF-8 are replaced.
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    // Each round copies up to the next backslash, then decodes one escape. A backslash is never
    // part of a multi-byte UTF-8 sequence, so splitting there cannot break a valid character.
    std::size_t escape = raw.find('\\', i);
    std::string_view run = raw.substr(i, escape == std::string_view::npos ? std::string_view::npos : escape - i);
    if (text::ValidUTF8(run)) {
      out += run;
    } else {
      out += text::ReplaceInvalidUTF8(run);
    }
    if (escape == std::string_view::npos) break;
    char kind = raw[escape + 1];
    i = escape + 2;
    switch (kind) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        char32_t rune = hex4(raw.substr(i));
        i += 4;
        if (rune >= 0xD800 && rune <= 0xDBFF && raw.substr(i, 2) == "\\u") {
          char32_t low = hex4(raw.substr(i + 2));
          if (low >= 0xDC00 && low <= 0xDFFF) {
            rune = 0x10000 + ((rune - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
        }
        // A surrogate without its partner is bad text like any other.
        if (rune >= 0xD800 && rune <= 0xDFFF) rune = 0xFFFD;
        text::AppendUTF8(out, rune);
        break;
      }
      default:
        out += kind;  // '"', '\\' and '/'
    }
  }
}

// Takes the longest run of bytes that can occur in a number, without checking their order, which
// CheckJSON has done.
std::string_view Cursor::ReadNumber() {
  SkipSpace();
  std::size_t start = pos_;
  while (pos_ < text_.size() && (isDigit(text_[pos_]) || text_[pos_] == '-' || text_[pos_] == '+' ||
                                 text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
  }
  return text_.substr(start, pos_ - start);
}

bool Cursor::ReadBool() {
  SkipSpace();
  bool value = text_[pos_] == 't';
  pos_ += value ? 4 : 5;
  return value;
}

void Cursor::ReadNull() {
  SkipSpace();
  pos_ += 4;
}

// Counts open brackets instead of recursing; a scalar leaves depth at 0 and ends the loop after
// one round. In {"a":[1]} depth goes 1, 2, 1, 0, and names, commas and colons are passed on the
// way. White space before the value is not part of the result.
std::string_view Cursor::SkipValue() {
  SkipSpace();
  std::size_t start = pos_;
  std::size_t depth = 0;
  do {
    SkipSpace();
    char c = text_[pos_];
    if (c == '{' || c == '[') {
      ++depth;
      ++pos_;
    } else if (c == '}' || c == ']') {
      --depth;
      ++pos_;
    } else if (c == ',' || c == ':') {
      ++pos_;
    } else if (c == '"') {
      SkipString();
    } else if (c == 't' || c == 'f') {
      ReadBool();
    } else if (c == 'n') {
      ReadNull();
    } else {
      ReadNumber();
    }
  } while (depth > 0);
  return text_.substr(start, pos_ - start);
}

CheckedJSON Cursor::CopyValue() { return CheckedJSON(std::string(SkipValue())); }

std::string DescribeValue(Cursor& cursor) {
  switch (cursor.Peek()) {
    case '{':
      return "object";
    case '[':
      return "array";
    case '"':
      return "string";
    case 't':
    case 'f':
      return "bool";
    case 'n':
      return "null";
    default:
      return "number " + std::string(cursor.ReadNumber());
  }
}

}  // namespace json
