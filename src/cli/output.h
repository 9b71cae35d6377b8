#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// One of the program's two streams: standard output or standard error.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Hands over all of text; throws std::system_error when the stream refuses it.
  virtual void Write(std::string_view text) = 0;
};

// A stream kept in memory, for running an invocation in process.
class MemoryStream : public OutputStream {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

// Writes what passes through to another stream with every occurrence of the
// hidden texts shown as "***". A write that ends in what could be the start
// of a hidden text keeps that end back until the next write or Flush, so a
// text written in pieces is found too; nothing else is held or copied.
class HidingStream : public OutputStream {
 public:
  HidingStream(OutputStream& inner, const std::vector<std::string>& hidden) : inner_(inner), hidden_(hidden) {}
  void Write(std::string_view text) override;
  // Writes what was kept back.
  void Flush();

 private:
  OutputStream& inner_;
  const std::vector<std::string>& hidden_;
  std::string held_;
};

// Standard output and standard error of one invocation. The framework and the
// commands write only through here: only here is decided what a refused write
// means, and no text registered with Hide is ever written, whatever the path.
class Output {
 public:
  Output(OutputStream& out, OutputStream& err);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  // Writes what is still kept back, ignoring a refusal.
  ~Output();

  // From now on every occurrence of secret, on either stream, is written as
  // "***". An empty text is ignored.
  void Hide(std::string secret) const;

  // A result on standard output (completion scripts among them); a refused
  // write throws std::system_error.
  void Result(std::string_view text) const { gate_->out.Write(text); }
  // Text on standard output that the program owes no one (help pages, the
  // version, completion answers); a refused write is ignored.
  void Courtesy(std::string_view text) const;
  // A line for people on standard error (progress, diagnostics, the failure
  // envelope); a refused write is ignored.
  void Notice(std::string_view text) const;

  // Standard output itself, for a document streamed in pieces; its refusals
  // throw like Result's.
  OutputStream& Out() const { return gate_->out; }

  // Writes what standard output still keeps back (a refusal throws like
  // Result's), then what standard error does (a refusal is ignored).
  void Flush() const;

 private:
  // Behind a pointer: the const methods write through it.
  struct Gate {
    Gate(OutputStream& outStream, OutputStream& errStream) : out(outStream, hidden), err(errStream, hidden) {}
    std::vector<std::string> hidden;  // longest first, so that a text holding another is hidden whole
    HidingStream out;
    HidingStream err;
  };
  std::unique_ptr<Gate> gate_;
};

}  // namespace cli
