#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/writer.h"
#include "http/transport.h"

namespace oxlen {

// A request body written by the JSON writer and read by the transport. Large
// string values written with StringLifetime::Sink are not copied: the body
// keeps a reference to them and escapes them piece by piece as the transport
// asks for bytes; produced values (json::StringSource) are read from their
// source only then, so a file travels in chunks. The length is known before
// the first read.
class JSONUploadBody final : public json::Sink, public http::RequestBody {
public:
  // Values at least this long, when they outlive the body, are referenced
  // rather than escaped at once.
  static constexpr std::size_t ReferenceThreshold = 64 * 1024;

  void append(std::string_view text) override;
  void appendStringContent(std::string_view raw, json::StringLifetime lifetime) override;
  void appendStringSource(json::StringSource& source) override;

  std::uint64_t size() const override { return size_; }
  std::size_t read(char* out, std::size_t capacity) override;
  void rewind() override;

private:
  struct Piece {
    std::string text;                       // escaped text, when raw is empty and there is no source
    std::string_view raw;                   // a referenced value, escaped when read
    json::StringSource* source = nullptr;   // a produced value, read when read
  };

  std::vector<Piece> pieces_;
  std::uint64_t size_ = 0;

  // Read position.
  std::size_t piece_ = 0;
  std::size_t offset_ = 0;        // in the piece's text, or in raw for a referenced value
  std::string escaped_;           // escaped part of a referenced value not yet handed out
  std::size_t escapedOffset_ = 0;
  bool sourceStarted_ = false;    // the current piece's source has been restarted
};

}  // namespace oxlen
