#pragma once

#include <cstddef>
#include <string_view>

// The vector half of the base64 encoder (text/base64.h). Each processor the
// build knows has a source of its own, chosen by suffix: base64_vector_avx2.cpp
// on x86-64, base64_vector_neon.cpp on arm64, base64_vector_portable.cpp (no
// vector code) on any other.

namespace text {

inline constexpr std::string_view Base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct Base64VectorEncoder {
  std::string_view Unit;  // "avx2", "neon"; empty when the machine has none
  // Encodes the front of in[0, size), size a multiple of 3, in whole rounds of
  // the unit's registers: writes consumed / 3 * 4 characters to out and
  // returns consumed, a multiple of 3 (0 for inputs shorter than one round).
  // Reads nothing past in + size. Null when Unit is empty.
  std::size_t (*EncodeFront)(const unsigned char* in, std::size_t size, char* out) = nullptr;
};

// The vector encoder this machine can run, looked for at each call: the
// caller keeps the answer.
Base64VectorEncoder DetectBase64VectorEncoder();

}  // namespace text
