#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http/transport.h"
#include "json/writer.h"

namespace oxlen {

// A request body written by the JSON writer and read by the transport. Text
// is copied as it is written; a produced value (json::StringSource) is kept,
// shared with whoever made it, and read only when the transport asks for
// bytes, so a file travels in chunks. The length is known before the first
// read.
class JSONUploadBody final : public json::Sink, public http::RequestBody {
 public:
  void Append(std::string_view text) override;
  void AppendStringSource(const std::shared_ptr<json::StringSource>& source) override;

  std::uint64_t Size() const override { return size_; }
  std::size_t Read(char* out, std::size_t capacity) override;
  void Rewind() override;

 private:
  // Text, or a produced value when source is set.
  struct Piece {
    std::string Text;
    std::shared_ptr<json::StringSource> Source;
  };

  std::vector<Piece> pieces_;
  std::uint64_t size_ = 0;

  // Read position.
  std::size_t piece_ = 0;
  std::size_t offset_ = 0;      // in the piece's text
  bool sourceStarted_ = false;  // the current piece's source has been restarted
};

}  // namespace oxlen
