#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "text/pattern_automaton.h"

namespace cli {

// One of the program's two streams: standard output or standard error.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Hands over all of text; throws std::system_error when the stream refuses it.
  virtual void Write(std::string_view text) = 0;
  // Hands over text without allocating memory and without throwing; a
  // refusal is ignored. The last word of a run whose memory ran out.
  virtual void WriteUrgently(std::string_view text) noexcept = 0;
};

// A stream kept in memory, for running an invocation in process.
class MemoryStream : public OutputStream {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  // Lost unless the room was reserved before.
  void WriteUrgently(std::string_view text) noexcept override {
    if (text_.capacity() - text_.size() >= text.size()) text_.append(text);
  }
  void Reserve(std::size_t room) { text_.reserve(text_.size() + room); }
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

// Writes what passes through to another stream with every occurrence of the
// hidden texts shown as "***"; of texts found at the same place the longest
// counts. A write that ends in what could be the start of a hidden text keeps
// that end back until the next write or Flush, so a text written in pieces is
// found too, but never past a line feed: at a line feed everything before it
// leaves, and a hidden text that holds a line break is found within one
// write only. The search costs time linear in what is written; the text
// leaves in pieces of bounded size, uncopied where nothing is hidden.
class HidingStream : public OutputStream {
 public:
  HidingStream(OutputStream& inner, const text::PatternAutomaton& hidden) : inner_(inner), hidden_(hidden) {}
  void Write(std::string_view text) override;
  // Passes text on as it is, unsearched: only for fixed texts.
  void WriteUrgently(std::string_view text) noexcept override { inner_.WriteUrgently(text); }
  // Writes what was kept back.
  void Flush();
  // Forgets what was kept back, without writing it.
  void Drop() noexcept;

 private:
  // Searches held_ followed by text; final: no more text follows.
  void pass(std::string_view text, bool final);
  void emit(std::string_view piece);
  void emitBuffered();

  OutputStream& inner_;
  const text::PatternAutomaton& hidden_;
  std::string held_;
  std::string buffer_;  // what leaves with the next write to inner_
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
  void Result(std::string_view text) const { gate_->Out.Write(text); }
  // Text on standard output that the program owes no one (help pages, the
  // version, completion answers); a refused write is ignored.
  void Courtesy(std::string_view text) const;
  // A line for people on standard error (progress, diagnostics, the failure
  // envelope); a refused write is ignored.
  void Notice(std::string_view text) const;

  // Standard output itself, for a document streamed in pieces; its refusals
  // throw like Result's.
  OutputStream& Out() const { return gate_->Out; }

  // Writes what standard output still keeps back (a refusal throws like
  // Result's), then what standard error does (a refusal is ignored).
  void Flush() const;

  // Drops what both streams keep back and writes text to standard error
  // past the gate, without allocating memory: the one write left when memory
  // ran out. text is fixed and holds no secret.
  void Urgent(std::string_view text) const noexcept;

 private:
  // Behind a pointer: the const methods write through it.
  struct Gate {
    Gate(OutputStream& outStream, OutputStream& errStream) : Out(outStream, Hidden), Err(errStream, Hidden) {}
    text::PatternAutomaton Hidden;
    HidingStream Out;
    HidingStream Err;
  };
  std::unique_ptr<Gate> gate_;
};

}  // namespace cli
