#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks), fed in
// pieces of any size: bytes that do not fill a group of three wait for the next
// piece, so a file can be encoded chunk by chunk straight into its result.
class Base64Encoder {
 public:
  explicit Base64Encoder(std::string& out) : out_(out) {}
  void Update(std::string_view bytes);
  // Writes the last partial group with its padding.
  void Finish();

  // Characters the encoding of length bytes takes.
  static std::uint64_t EncodedLength(std::uint64_t length) { return (length + 2) / 3 * 4; }

 private:
  std::string& out_;
  unsigned char pending_[2] = {};
  std::size_t pendingCount_ = 0;
};

std::string EncodeBase64(std::string_view bytes);

// Encodes bytes into out, which has room for EncodedLength(bytes.size())
// characters, the last group padded; returns how many were written.
std::size_t EncodeBase64Into(std::string_view bytes, char* out);

}  // namespace text
