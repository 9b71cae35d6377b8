#include "fake/generated_body.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fake {

namespace {

constexpr std::size_t pieceSize = 64 * 1024;

bool writeChunk(Stream& stream, std::string_view data) {
  if (data.empty()) return true;  // an empty chunk would end the body
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return stream.Write(size) && stream.Write(data) && stream.Write("\r\n");
}

// Compresses what it is given into chunks as the output fills.
class Compressor {
 public:
  explicit Compressor(TransferCoding coding) {
    // 31: the gzip wrapper; 15: the zlib wrapper, which HTTP calls deflate.
    const int windowBits = coding == TransferCoding::Gzip ? 31 : 15;
    if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("deflateInit2 failed");
    }
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() { deflateEnd(&stream_); }

  // Compresses input (Z_NO_FLUSH) or the end of the stream (Z_FINISH).
  bool Send(Stream& out, std::string_view input, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_.avail_in = static_cast<uInt>(input.size());
    for (;;) {
      stream_.next_out = reinterpret_cast<Bytef*>(buffer_);
      stream_.avail_out = sizeof buffer_;
      const int result = deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
      if (!writeChunk(out, std::string_view(buffer_, sizeof buffer_ - stream_.avail_out))) return false;
      const bool done = flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out != 0;
      if (done) return true;
    }
  }

 private:
  z_stream stream_{};
  char buffer_[pieceSize];
};

}  // namespace

bool SendGenerated(Stream& stream, const GeneratedBody& body) {
  std::optional<Compressor> compressor;
  if (body.Coding != TransferCoding::Identity) compressor.emplace(body.Coding);
  auto send = [&](std::string_view piece) {
    return compressor ? compressor->Send(stream, piece, Z_NO_FLUSH) : writeChunk(stream, piece);
  };
  if (!send(body.Prefix)) return false;
  const std::string fill(pieceSize, body.Fill);
  for (std::uint64_t left = body.FillSize; left > 0;) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, fill.size()));
    if (!send(std::string_view(fill).substr(0, size))) return false;
    left -= size;
  }
  if (!send(body.Suffix)) return false;
  if (compressor && !compressor->Send(stream, {}, Z_FINISH)) return false;
  return stream.Write("0\r\n\r\n");
}

}  // namespace fake
