// Only the functions marked for AVX2 use it: the rest of the program, and
// whatever this file's headers instantiate, stays baseline x86-64 and runs
// on any such processor.
#include <cpuid.h>
#include <immintrin.h>

#include "text/base64_vector.h"

namespace text {

namespace {

// AVX2 is usable when the processor has it and the system saves the whole
// YMM registers when it switches threads (OSXSAVE set, and XCR0 naming the
// XMM and YMM state): a system that does not would lose their upper halves.
bool avx2Usable() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
  unsigned xcr0Low = 0, xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  constexpr unsigned xmmAndYmmState = 0x6;
  if ((xcr0Low & xmmAndYmmState) != xmmAndYmmState) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & bit_AVX2) != 0;
}

// 24 bytes a round, 12 in each 128-bit lane, to 32 characters.
__attribute__((target("avx2"))) std::size_t encodeFrontAVX2(const unsigned char* in, std::size_t size, char* out) {
  // Each group of three bytes b0 b1 b2 spread to a 32-bit word as b1 b0 b2 b1:
  // its low half holds the bits of the first two characters, its high half
  // those of the last two.
  const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                          1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  // The first and third six bits moved to the bottom of their half by a high
  // multiply, the second and fourth to the top byte by a low one.
  const __m256i firstAndThird = _mm256_set1_epi32(0x0fc0fc00);
  const __m256i firstAndThirdShift = _mm256_set1_epi32(0x04000040);
  const __m256i secondAndFourth = _mm256_set1_epi32(0x003f03f0);
  const __m256i secondAndFourthShift = _mm256_set1_epi32(0x01000010);
  // From six bits to the character: a value's range gives a row (13 for
  // A-Z, 0 for a-z, 1 to 10 for 0-9, 11 for '+', 12 for '/'), whose entry
  // is added to the value.
  const __m256i lastLetter = _mm256_set1_epi8(51);
  const __m256i firstLowerCase = _mm256_set1_epi8(26);
  const __m256i upperCaseRow = _mm256_set1_epi8(13);
  const __m256i rowOffsets = _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                              '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
                                              'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                              '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  std::size_t done = 0;
  // Two 16-byte loads of which 12 bytes are used: a round needs 28 bytes.
  for (; size - done >= 28; done += 24) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + 12));
    const __m256i words = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), spread);
    const __m256i values =
        _mm256_or_si256(_mm256_mulhi_epu16(_mm256_and_si256(words, firstAndThird), firstAndThirdShift),
                        _mm256_mullo_epi16(_mm256_and_si256(words, secondAndFourth), secondAndFourthShift));
    __m256i row = _mm256_subs_epu8(values, lastLetter);
    row = _mm256_or_si256(row, _mm256_and_si256(_mm256_cmpgt_epi8(firstLowerCase, values), upperCaseRow));
    const __m256i characters = _mm256_add_epi8(values, _mm256_shuffle_epi8(rowOffsets, row));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done / 3 * 4), characters);
  }
  return done;
}

}  // namespace

Base64VectorEncoder DetectBase64VectorEncoder() {
  if (!avx2Usable()) return {};
  return {"avx2", encodeFrontAVX2};
}

}  // namespace text
