#include "json/writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <utility>

#include "text/utf8.h"

namespace json {

namespace {

constexpr std::size_t pieceSize = 64 * 1024;
constexpr char lowerHex[] = "0123456789abcdef";

// Appends the escaped form of the character at raw[i]; returns its length in raw.
std::size_t escapeOne(std::string& out, std::string_view raw, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(raw[i]);
  if (c >= 0x80) {
    std::size_t n = text::UTF8SequenceLength(raw, i);
    if (n == 0) {
      // Only one byte is consumed, so the next call looks at the following byte afresh.
      out += "\\ufffd";
      return 1;
    }
    // U+2028 and U+2029 are the bytes E2 80 A8 and E2 80 A9; n == 3 guarantees that raw[i + 2]
    // exists.
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(raw[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(raw[i + 2]) == 0xA8 || static_cast<unsigned char>(raw[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(raw[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      return 3;
    }
    out.append(raw.substr(i, n));
    return n;
  }
  switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    case '<':
      out += "\\u003c";
      break;
    case '>':
      out += "\\u003e";
      break;
    case '&':
      out += "\\u0026";
      break;
    default:
      if (c < 0x20) {
        out += "\\u00";
        out += lowerHex[c >> 4];
        out += lowerHex[c & 0xF];
      } else {
        out += static_cast<char>(c);
      }
  }
  return 1;
}

// Bytes written as themselves; a table, because base64 text of a large image
// passes through here byte by byte.
constexpr std::array<bool, 256> plainBytes = [] {
  std::array<bool, 256> plain{};
  // Bytes from 0x80 up stay false because they need the sequence check in escapeOne.
  for (std::size_t c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  return plain;
}();

bool isPlain(unsigned char c) { return plainBytes[c]; }

// The end of the run of plain bytes that starts at i.
std::size_t plainRunEnd(std::string_view raw, std::size_t i, std::size_t limit) {
  while (i < limit && isPlain(static_cast<unsigned char>(raw[i]))) ++i;
  return i;
}

}  // namespace

// The limit bounds where a character may start, not where it ends: escapeOne sees all of raw, so a
// two-byte character at 65535 with limit 65536 is copied whole and 65537 is returned. Continuing
// from the returned offset gives the same text as escaping raw in one go.
std::size_t AppendEscapedPiece(std::string& out, std::string_view raw, std::size_t offset, std::size_t limit) {
  if (limit > raw.size()) limit = raw.size();
  std::size_t i = offset;
  while (i < limit) {
    // Copy runs of characters that need no escaping in one go.
    std::size_t run = plainRunEnd(raw, i, limit);
    if (run > i) {
      out.append(raw.substr(i, run - i));
      i = run;
      continue;
    }
    i += escapeOne(out, raw, i);
  }
  return i;
}

void AppendEscaped(std::string& out, std::string_view raw) { AppendEscapedPiece(out, raw, 0, raw.size()); }

std::size_t EscapedLength(std::string_view raw) {
  std::size_t length = 0;
  // Holds one escaped character at a time and is reused; plain runs are just counted.
  std::string scratch;
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t run = plainRunEnd(raw, i, raw.size());
    length += run - i;
    i = run;
    if (i == raw.size()) break;
    scratch.clear();
    i += escapeOne(scratch, raw, i);
    length += scratch.size();
  }
  return length;
}

std::string Quote(std::string_view raw) {
  std::string out = "\"";
  AppendEscaped(out, raw);
  out += '"';
  return out;
}

void Sink::AppendStringContent(std::string_view raw) {
  std::string piece;
  for (std::size_t offset = 0; offset < raw.size();) {
    piece.clear();
    offset = AppendEscapedPiece(piece, raw, offset, offset + pieceSize);
    Append(piece);
  }
}

void Sink::AppendStringSource(const std::shared_ptr<StringSource>& source) {
  source->Restart();
  std::string piece(pieceSize, '\0');
  while (std::size_t got = source->Read(piece.data(), piece.size())) Append(std::string_view(piece).substr(0, got));
}

// size_ is computed from raw_, not from the moved-from parameter, and relies on raw_ being
// declared first.
TextSource::TextSource(std::string raw) : raw_(std::move(raw)), size_(EscapedLength(raw_)) {}

void TextSource::Restart() {
  offset_ = 0;
  escaped_.clear();
  escapedOffset_ = 0;
}

// Fills out completely unless the content ends first. When out is full, the rest of escaped_ stays
// for the next call, so an escape may be split between two reads.
std::size_t TextSource::Read(char* out, std::size_t capacity) {
  std::size_t copied = 0;
  while (copied < capacity) {
    if (escapedOffset_ == escaped_.size()) {
      if (offset_ == raw_.size()) break;
      escaped_.clear();
      escapedOffset_ = 0;
      offset_ = AppendEscapedPiece(escaped_, raw_, offset_, offset_ + pieceSize);
    }
    const std::size_t n = std::min(capacity - copied, escaped_.size() - escapedOffset_);
    std::memcpy(out + copied, escaped_.data() + escapedOffset_, n);
    escapedOffset_ += n;
    copied += n;
  }
  return copied;
}

// The limit is tested after appending, so buffer_ can pass it by up to the length of text before
// it is flushed.
void BufferedSink::Append(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= limit_) Flush();
}

void BufferedSink::AppendStringContent(std::string_view raw) {
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t run = plainRunEnd(raw, i, raw.size());
    if (run - i >= limit_) {
      // A long run needing no escapes goes out as it stands, not through the buffer.
      Flush();
      target_.Append(raw.substr(i, run - i));
    } else {
      buffer_.append(raw.substr(i, run - i));
    }
    i = run;
    if (i < raw.size()) i += escapeOne(buffer_, raw, i);
    if (buffer_.size() >= limit_) Flush();
  }
}

void BufferedSink::AppendStringSource(const std::shared_ptr<StringSource>& source) {
  if (buffer_.size() + source->Size() <= limit_) {
    Sink::AppendStringSource(source);  // a small document still leaves in one piece
    return;
  }
  // A large value goes from a reusable chunk straight to the target, never through buffer_.
  Flush();
  source->Restart();
  const std::size_t room = std::max(limit_, pieceSize);
  auto chunk = std::make_unique_for_overwrite<char[]>(room);
  while (std::size_t got = source->Read(chunk.get(), room)) target_.Append(std::string_view(chunk.get(), got));
}

// Swaps the text out first, so buffer_ is empty even if the target throws, and a later Flush()
// does not send the same text twice.
void BufferedSink::Flush() {
  std::string pending;
  pending.swap(buffer_);
  target_.Append(pending);
}

void Writer::NewlineIndent(std::size_t depth) {
  std::string text = "\n";
  text.append(depth * 2, ' ');
  sink_.Append(text);
}

void Writer::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& level = stack_.back();
  if (!level.Empty) sink_.Append(",");
  level.Empty = false;
  if (layout_ == Layout::Indented) NewlineIndent(stack_.size());
}

void Writer::BeginObject() {
  BeforeValue();
  sink_.Append("{");
  stack_.push_back({});
}

void Writer::BeginArray() {
  BeforeValue();
  sink_.Append("[");
  stack_.push_back({});
}

void Writer::EndObject() {
  bool empty = stack_.back().Empty;
  stack_.pop_back();
  if (!empty && layout_ == Layout::Indented) NewlineIndent(stack_.size());
  sink_.Append("}");
}

void Writer::EndArray() {
  bool empty = stack_.back().Empty;
  stack_.pop_back();
  if (!empty && layout_ == Layout::Indented) NewlineIndent(stack_.size());
  sink_.Append("]");
}

void Writer::Key(std::string_view name) {
  BeforeValue();
  sink_.Append("\"");
  sink_.AppendStringContent(name);
  sink_.Append(layout_ == Layout::Indented ? "\": " : "\":");
  // Set after BeforeValue(), which would otherwise clear it and leave out the comma.
  afterKey_ = true;
}

void Writer::String(std::string_view value) {
  BeforeValue();
  sink_.Append("\"");
  sink_.AppendStringContent(value);
  sink_.Append("\"");
}

void Writer::String(const std::shared_ptr<StringSource>& source) {
  BeforeValue();
  sink_.Append("\"");
  sink_.AppendStringSource(source);
  sink_.Append("\"");
}

void Writer::Integer(std::int64_t value) {
  BeforeValue();
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  sink_.Append(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void Writer::Boolean(bool value) {
  BeforeValue();
  sink_.Append(value ? "true" : "false");
}

void Writer::Null() {
  BeforeValue();
  sink_.Append("null");
}

void Writer::Member(std::string_view name, std::string_view value) {
  Key(name);
  String(value);
}

void Writer::Member(std::string_view name, bool value) {
  Key(name);
  Boolean(value);
}

}  // namespace json
