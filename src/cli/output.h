#pragma once

#include <string>
#include <string_view>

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

// Standard output and standard error of one invocation. The framework and the
// commands write only through here, and only here is decided what a refused
// write means.
class Output {
public:
  Output(OutputStream& out, OutputStream& err) : out_(out), err_(err) {}

  // A result on standard output (completion scripts among them); a refused
  // write throws std::system_error.
  void Result(std::string_view text) const { out_.Write(text); }
  // Text on standard output that the program owes no one (help pages, the
  // version, completion answers); a refused write is ignored.
  void Courtesy(std::string_view text) const;
  // A line for people on standard error (progress, diagnostics, the failure
  // envelope); a refused write is ignored.
  void Notice(std::string_view text) const;

  // Standard output itself, for a document streamed in pieces; its refusals
  // throw like Result's.
  OutputStream& Out() const { return out_; }

private:
  OutputStream& out_;
  OutputStream& err_;
};

}  // namespace cli
