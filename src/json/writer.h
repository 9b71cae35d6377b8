#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// The content of one string value produced piece by piece while it is written,
// for a value too large to hold (a file sent as base64). Its text is already
// in escaped form: the writer passes it on unchanged.
class StringSource {
 public:
  virtual ~StringSource() = default;
  // Length of the content in bytes, known before the first read.
  virtual std::uint64_t Size() const = 0;
  // Back to the first byte; every write of the value starts with it.
  virtual void Restart() = 0;
  // Copies up to capacity bytes of content into out; 0 only at the end.
  virtual std::size_t Read(char* out, std::size_t capacity) = 0;
  // The value is left before its end (the body starts over): what its reading
  // holds (an open file) is let go until the next Restart().
  virtual void Release() {}
};

// A text value the source owns, escaped piece by piece as it is read: a
// large value (a file's data URI read whole) travels without a second,
// escaped copy.
class TextSource final : public StringSource {
 public:
  explicit TextSource(std::string raw);
  std::uint64_t Size() const override { return size_; }
  void Restart() override;
  std::size_t Read(char* out, std::size_t capacity) override;

 private:
  const std::string raw_;
  const std::uint64_t size_;
  std::size_t offset_ = 0;  // in raw_
  std::string escaped_;     // the escaped piece being handed out
  std::size_t escapedOffset_ = 0;
};

// Where JSON text goes. The writer hands text over in bounded pieces, so a
// sink may forward it anywhere (a string, a file descriptor, an upload).
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Append(std::string_view text) = 0;
  // The raw content of one string value, not yet escaped, valid only for the
  // call. The default escapes it piece by piece into Append().
  virtual void AppendStringContent(std::string_view raw);
  // The content of a produced value. The default restarts source and hands its
  // content to Append() in bounded pieces; a sink may instead keep its share
  // of the source and read it later.
  virtual void AppendStringSource(const std::shared_ptr<StringSource>& source);
};

// Collects everything in one string.
class StringSink : public Sink {
 public:
  void Append(std::string_view text) override { text_.append(text); }
  const std::string& Text() const { return text_; }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// Buffers output on its way to another sink: a document smaller than the
// buffer reaches target in a single append at Flush(), a larger one in pieces
// of about the buffer's size. Long string values that need no escaping are
// handed on from where they lie, never copied.
class BufferedSink : public Sink {
 public:
  explicit BufferedSink(Sink& target, std::size_t bufferLimit = 1 << 20) : target_(target), limit_(bufferLimit) {}
  void Append(std::string_view text) override;
  void AppendStringContent(std::string_view raw) override;
  void AppendStringSource(const std::shared_ptr<StringSource>& source) override;
  // Hands the buffered text on; the target's exceptions pass unchanged.
  void Flush();

 private:
  Sink& target_;
  std::size_t limit_;
  std::string buffer_;
};

enum class Layout { Compact, Indented };

// Streams one JSON document with this program's escaping rules:
// '"' and '\\' backslashed; \b \f \n \r \t; other controls as \u00xx;
// '<' '>' '&' as \u003c \u003e \u0026; U+2028/2029 escaped; invalid UTF-8
// bytes as \ufffd; everything else verbatim. The indented layout uses two
// blanks per level and ": " after keys; empty containers stay "{}" / "[]".
class Writer {
 public:
  Writer(Sink& sink, Layout layout) : sink_(sink), layout_(layout) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view name);
  void String(std::string_view value);
  // A value whose content source produces; the sink decides when it is read,
  // and may keep a share of the source until then.
  void String(const std::shared_ptr<StringSource>& source);
  void Integer(std::int64_t value);
  void Boolean(bool value);
  void Null();

  // One member of the open object, its key and then its value: a string, a
  // signed integer or a switch. A text literal is a string, never a switch.
  void Member(std::string_view name, std::string_view value);
  void Member(std::string_view name, const char* value) { Member(name, std::string_view(value)); }
  template <std::signed_integral Number>
  void Member(std::string_view name, Number value) {
    Key(name);
    Integer(value);
  }
  void Member(std::string_view name, bool value);

 private:
  struct Level {
    bool Empty = true;
  };
  void BeforeValue();
  void NewlineIndent(std::size_t depth);

  Sink& sink_;
  Layout layout_;
  std::vector<Level> stack_;
  bool afterKey_ = false;
};

// Appends the escaped form of raw (without surrounding quotes) to out.
void AppendEscaped(std::string& out, std::string_view raw);
// The length AppendEscaped would produce, without building it.
std::size_t EscapedLength(std::string_view raw);
// Escapes the part of raw that starts at offset and ends before limit (both in
// bytes of raw), never splitting a UTF-8 sequence at limit unless it is
// invalid there; returns the offset where escaping stopped. Used to escape a
// large value in pieces.
std::size_t AppendEscapedPiece(std::string& out, std::string_view raw, std::size_t offset, std::size_t limit);

// The whole value as one quoted JSON string.
std::string Quote(std::string_view raw);

}  // namespace json
