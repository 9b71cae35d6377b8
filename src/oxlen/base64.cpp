/*
 * Encodes bytes as base64, in one call or fed in chunks. update() appends four characters for each
 * full group of three bytes and keeps the one or two left over in pending_ for the next chunk, so
 * chunk borders do not show in the output. finish() must follow the last chunk to write the rest
 * with padding.
 */
#include "oxlen/base64.h"

#include <array>

namespace oxlen {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit value: a whole group of three bytes
// becomes two table lookups, which keeps large files quick to encode.
constexpr std::array<char, 4096 * 2> makePairs() {
  std::array<char, 4096 * 2> pairs{};
  for (std::size_t i = 0; i < 4096; ++i) {
    pairs[2 * i] = kAlphabet[i >> 6];
    pairs[2 * i + 1] = kAlphabet[i & 63];
  }
  return pairs;
}
constexpr std::array<char, 4096 * 2> kPairs = makePairs();

// Encodes whole groups of three; count must be a multiple of 3.
void encodeGroups(const unsigned char* in, std::size_t count, char* out) {
  for (std::size_t i = 0; i < count; i += 3) {
    // For "Man" the group is 0x4D616E: the upper 12 bits, 0x4D6, give "TW" and the lower 12,
    // 0x16E, give "Fu".
    std::uint32_t group = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    const char* high = &kPairs[2 * (group >> 12)];
    const char* low = &kPairs[2 * (group & 0xFFF)];
    out[0] = high[0];
    out[1] = high[1];
    out[2] = low[0];
    out[3] = low[1];
    out += 4;
  }
}

}  // namespace

void Base64Encoder::update(std::string_view bytes) {
  auto in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t size = bytes.size();
  // Fills up a started group first. With 2 bytes pending and 5 arriving, one completes the group,
  // three are encoded directly and one is kept.
  while (pendingCount_ > 0 && pendingCount_ < 3 && size > 0) {
    if (pendingCount_ == 2) {
      unsigned char group[3] = {pending_[0], pending_[1], *in};
      char out[4];
      encodeGroups(group, 3, out);
      out_.append(out, 4);
      pendingCount_ = 0;
    } else {
      pending_[pendingCount_++] = *in;
    }
    ++in;
    --size;
  }
  std::size_t whole = size / 3 * 3;
  if (whole > 0) {
    std::size_t start = out_.size();
    out_.resize(start + whole / 3 * 4);
    encodeGroups(in, whole, out_.data() + start);
  }
  for (std::size_t i = whole; i < size; ++i) pending_[pendingCount_++] = in[i];
}

void Base64Encoder::finish() {
  // Nothing is pending after empty input or a multiple of three bytes, so no padding is added.
  if (pendingCount_ == 0) return;
  std::uint32_t group = std::uint32_t{pending_[0]} << 16;
  if (pendingCount_ == 2) group |= std::uint32_t{pending_[1]} << 8;
  // Missing bytes count as zero bits: "M" gives "TQ==" and "Ma" gives "TWE=".
  char out[4] = {kAlphabet[group >> 18], kAlphabet[(group >> 12) & 63],
                 pendingCount_ == 2 ? kAlphabet[(group >> 6) & 63] : '=', '='};
  out_.append(out, 4);
  pendingCount_ = 0;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve(Base64Encoder::EncodedLength(bytes.size()));
  Base64Encoder encoder(out);
  encoder.update(bytes);
  encoder.finish();
  return out;
}

}  // namespace oxlen
