// NEON is part of every arm64 processor: no run-time check.
#include <arm_neon.h>

#include <cstdint>

#include "text/base64_vector.h"

namespace text {

namespace {

// 48 bytes a round, read apart into the first, second and third bytes of
// their groups, to 64 characters written back interleaved.
std::size_t encodeFrontNEON(const unsigned char* in, std::size_t size, char* out) {
  const auto* table = reinterpret_cast<const std::uint8_t*>(Base64Alphabet.data());
  const uint8x16x4_t alphabet = {{vld1q_u8(table), vld1q_u8(table + 16), vld1q_u8(table + 32), vld1q_u8(table + 48)}};
  const uint8x16_t lowTwo = vdupq_n_u8(0x03);
  const uint8x16_t lowFour = vdupq_n_u8(0x0f);
  const uint8x16_t lowSix = vdupq_n_u8(0x3f);
  std::size_t done = 0;
  for (; size - done >= 48; done += 48) {
    const uint8x16x3_t bytes = vld3q_u8(in + done);
    uint8x16x4_t values;
    values.val[0] = vshrq_n_u8(bytes.val[0], 2);
    values.val[1] = vorrq_u8(vshlq_n_u8(vandq_u8(bytes.val[0], lowTwo), 4), vshrq_n_u8(bytes.val[1], 4));
    values.val[2] = vorrq_u8(vshlq_n_u8(vandq_u8(bytes.val[1], lowFour), 2), vshrq_n_u8(bytes.val[2], 6));
    values.val[3] = vandq_u8(bytes.val[2], lowSix);
    uint8x16x4_t characters;
    characters.val[0] = vqtbl4q_u8(alphabet, values.val[0]);
    characters.val[1] = vqtbl4q_u8(alphabet, values.val[1]);
    characters.val[2] = vqtbl4q_u8(alphabet, values.val[2]);
    characters.val[3] = vqtbl4q_u8(alphabet, values.val[3]);
    vst4q_u8(reinterpret_cast<std::uint8_t*>(out + done / 3 * 4), characters);
  }
  return done;
}

}  // namespace

Base64VectorEncoder DetectBase64VectorEncoder() { return {"neon", encodeFrontNEON}; }

}  // namespace text
