#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// The ways bytes are turned into base64, each giving the same text: the
// processor's vector unit where it has one the program knows (AVX2 on x86-64,
// found at run time; NEON on arm64), and the scalar code everywhere.
enum class Base64Path {
  Scalar,
  Vector,  // where the machine has no vector unit, the scalar code again
};

// Vector where this machine has a vector unit the program knows, else Scalar:
// what the encoders use unless told otherwise.
Base64Path FastestBase64Path();
// The vector unit this machine encodes with ("avx2", "neon"), or "" for none.
std::string_view Base64VectorUnit();

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks), fed in
// pieces of any size: bytes that do not fill a group of three wait for the next
// piece, so a file can be encoded chunk by chunk straight into its result.
class Base64Encoder {
 public:
  explicit Base64Encoder(std::string& out, Base64Path path = FastestBase64Path()) : out_(out), path_(path) {}
  void Update(std::string_view bytes);
  // Writes the last partial group with its padding.
  void Finish();

  // Characters the encoding of length bytes takes.
  static std::uint64_t EncodedLength(std::uint64_t length) { return (length + 2) / 3 * 4; }

 private:
  std::string& out_;
  const Base64Path path_;
  unsigned char pending_[2] = {};
  std::size_t pendingCount_ = 0;
};

std::string EncodeBase64(std::string_view bytes, Base64Path path = FastestBase64Path());

// Encodes bytes into out, which has room for EncodedLength(bytes.size())
// characters, the last group padded; returns how many were written.
std::size_t EncodeBase64Into(std::string_view bytes, char* out, Base64Path path = FastestBase64Path());

}  // namespace text
