#pragma once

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
  virtual std::uint64_t size() const = 0;
  // Back to the first byte; every write of the value starts with it.
  virtual void restart() = 0;
  // Copies up to capacity bytes of content into out; 0 only at the end.
  virtual std::size_t read(char* out, std::size_t capacity) = 0;
};

// A text value the source owns, escaped piece by piece as it is read: a
// large value (a file's data URI read whole) travels without a second,
// escaped copy.
class TextSource final : public StringSource {
public:
  explicit TextSource(std::string raw);
  std::uint64_t size() const override { return size_; }
  void restart() override;
  std::size_t read(char* out, std::size_t capacity) override;

private:
  const std::string raw_;
  const std::uint64_t size_;
  std::size_t offset_ = 0;   // in raw_
  std::string escaped_;      // the escaped piece being handed out
  std::size_t escapedOffset_ = 0;
};

// Where JSON text goes. The writer hands text over in bounded pieces, so a
// sink may forward it anywhere (a string, a file descriptor, an upload).
class Sink {
public:
  virtual ~Sink() = default;
  virtual void append(std::string_view text) = 0;
  // The raw content of one string value, not yet escaped, valid only for the
  // call. The default escapes it piece by piece into append().
  virtual void appendStringContent(std::string_view raw);
  // The content of a produced value. The default restarts source and hands its
  // content to append() in bounded pieces; a sink may instead keep its share
  // of the source and read it later.
  virtual void appendStringSource(const std::shared_ptr<StringSource>& source);
};

// Collects everything in one string.
class StringSink : public Sink {
public:
  void append(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }

private:
  std::string text_;
};

// Buffers output on its way to another sink: a document smaller than the
// buffer reaches target in a single append at flush(), a larger one in pieces
// of about the buffer's size. Long string values that need no escaping are
// handed on from where they lie, never copied.
class BufferedSink : public Sink {
public:
  explicit BufferedSink(Sink& target, std::size_t bufferLimit = 1 << 20) : target_(target), limit_(bufferLimit) {}
  void append(std::string_view text) override;
  void appendStringContent(std::string_view raw) override;
  void appendStringSource(const std::shared_ptr<StringSource>& source) override;
  // Hands the buffered text on; the target's exceptions pass unchanged.
  void flush();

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

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(std::string_view name);
  void string(std::string_view value);
  // A value whose content source produces; the sink decides when it is read,
  // and may keep a share of the source until then.
  void string(const std::shared_ptr<StringSource>& source);
  void integer(std::int64_t value);
  void boolean(bool value);
  void null();

private:
  struct Level {
    bool empty = true;
  };
  void beforeValue();
  void newlineIndent(std::size_t depth);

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
