#include "text/base64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "text/base64_vector.h"

namespace text {

namespace {

constexpr std::string_view alphabet = Base64Alphabet;

// Looked for once: the processor does not change while the program runs.
const Base64VectorEncoder& vectorEncoder() {
  static const Base64VectorEncoder found = DetectBase64VectorEncoder();
  return found;
}

// Two output characters for every 12-bit value, stored as one 16-bit unit: a
// group of three bytes becomes two table lookups, which keeps large files
// quick to encode.
constexpr std::array<std::uint16_t, 4096> makePairs() {
  std::array<std::uint16_t, 4096> pairs{};
  for (std::size_t i = 0; i < 4096; ++i) {
    pairs[i] = std::bit_cast<std::uint16_t>(std::array<char, 2>{alphabet[i >> 6], alphabet[i & 63]});
  }
  return pairs;
}
constexpr std::array<std::uint16_t, 4096> pairTable = makePairs();

void encodeGroup(const unsigned char* in, char* out) {
  const std::uint32_t group = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
  std::memcpy(out, &pairTable[group >> 12], 2);
  std::memcpy(out + 2, &pairTable[group & 0xFFF], 2);
}

// Encodes whole groups of three; count must be a multiple of 3.
void encodeScalarGroups(const unsigned char* in, std::size_t count, char* out) {
  std::size_t i = 0;
  for (; i + 6 <= count; i += 6) {  // two groups a round
    encodeGroup(in + i, out);
    encodeGroup(in + i + 3, out + 4);
    out += 8;
  }
  if (i < count) encodeGroup(in + i, out);
}

// The vector unit, where asked for and present, takes the front; the scalar
// code the groups too few for one more round of its registers.
void encodeGroups(Base64Path path, const unsigned char* in, std::size_t count, char* out) {
  if (path == Base64Path::Vector && vectorEncoder().EncodeFront != nullptr) {
    const std::size_t done = vectorEncoder().EncodeFront(in, count, out);
    in += done;
    count -= done;
    out += done / 3 * 4;
  }
  encodeScalarGroups(in, count, out);
}

// One or two bytes left at the end, padded with "=".
void encodeLastGroup(const unsigned char* in, std::size_t count, char* out) {
  std::uint32_t group = std::uint32_t{in[0]} << 16;
  if (count == 2) group |= std::uint32_t{in[1]} << 8;
  out[0] = alphabet[group >> 18];
  out[1] = alphabet[(group >> 12) & 63];
  out[2] = count == 2 ? alphabet[(group >> 6) & 63] : '=';
  out[3] = '=';
}

}  // namespace

Base64Path FastestBase64Path() {
  return vectorEncoder().EncodeFront != nullptr ? Base64Path::Vector : Base64Path::Scalar;
}

std::string_view Base64VectorUnit() { return vectorEncoder().Unit; }

void Base64Encoder::Update(std::string_view bytes) {
  auto in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t size = bytes.size();
  while (pendingCount_ > 0 && pendingCount_ < 3 && size > 0) {
    if (pendingCount_ == 2) {
      unsigned char group[3] = {pending_[0], pending_[1], *in};
      char out[4];
      encodeScalarGroups(group, 3, out);
      out_.append(out, 4);
      pendingCount_ = 0;
    } else {
      pending_[pendingCount_++] = *in;
    }
    ++in;
    --size;
  }
  std::size_t whole = size / 3 * 3;
  // Encoded through a small buffer that stays in cache and then appended: a
  // resize would first fill the destination with zeros, one more pass over
  // memory the size of the whole output.
  constexpr std::size_t blockIn = 48 * 1024;
  char block[blockIn / 3 * 4];
  for (std::size_t done = 0; done < whole;) {
    std::size_t count = std::min(blockIn, whole - done);
    encodeGroups(path_, in + done, count, block);
    out_.append(block, count / 3 * 4);
    done += count;
  }
  for (std::size_t i = whole; i < size; ++i) pending_[pendingCount_++] = in[i];
}

void Base64Encoder::Finish() {
  if (pendingCount_ == 0) return;
  char out[4];
  encodeLastGroup(pending_, pendingCount_, out);
  out_.append(out, 4);
  pendingCount_ = 0;
}

std::size_t EncodeBase64Into(std::string_view bytes, char* out, Base64Path path) {
  auto in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t whole = bytes.size() / 3 * 3;
  encodeGroups(path, in, whole, out);
  if (whole < bytes.size()) encodeLastGroup(in + whole, bytes.size() - whole, out + whole / 3 * 4);
  return static_cast<std::size_t>(Base64Encoder::EncodedLength(bytes.size()));
}

std::string EncodeBase64(std::string_view bytes, Base64Path path) {
  std::string out;
  out.reserve(Base64Encoder::EncodedLength(bytes.size()));
  Base64Encoder encoder(out, path);
  encoder.Update(bytes);
  encoder.Finish();
  return out;
}

}  // namespace text
