#include "text/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "support/reference_base64.h"

namespace text {

// Test names and failures name the path.
void PrintTo(Base64Path path, std::ostream* out) { *out << (path == Base64Path::Scalar ? "Scalar" : "Vector"); }

namespace {

std::string randomBytes(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Texts too long to print whole: where they first differ.
testing::AssertionResult sameText(const std::string& got, const std::string& expected) {
  if (got == expected) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  const std::size_t from = at < 8 ? 0 : at - 8;
  return testing::AssertionFailure() << "lengths " << got.size() << " and " << expected.size()
                                     << ", first difference at " << at << ": \"" << got.substr(from, 24)
                                     << "\" instead of \"" << expected.substr(from, 24) << "\"";
}

// Every test runs on each path; the vector one is skipped, saying so, where
// the machine has no vector unit the program knows.
class Base64PathTest : public testing::TestWithParam<Base64Path> {
 protected:
  void SetUp() override {
    if (GetParam() == Base64Path::Vector && FastestBase64Path() != Base64Path::Vector) {
      GTEST_SKIP() << "no vector unit on this machine: the scalar path alone runs here";
    }
    if (GetParam() == Base64Path::Vector) std::cout << "vector unit: " << Base64VectorUnit() << "\n";
  }
  Base64Path path() const { return GetParam(); }

  // The bytes in an allocation of their own exact size, so that the
  // sanitizers see a read past their end.
  std::string encodeInto(std::string_view bytes) const {
    const auto own = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), own.get());
    std::string out(static_cast<std::size_t>(Base64Encoder::EncodedLength(bytes.size())), '\0');
    const std::size_t written = EncodeBase64Into(std::string_view(own.get(), bytes.size()), out.data(), path());
    EXPECT_EQ(written, out.size());
    return out;
  }
};

INSTANTIATE_TEST_SUITE_P(Paths, Base64PathTest, testing::Values(Base64Path::Scalar, Base64Path::Vector),
                         [](const testing::TestParamInfo<Base64Path>& param) {
                           return testing::PrintToString(param.param);
                         });

TEST_P(Base64PathTest, EncodesWithTheStandardAlphabetAndPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xfb\xff\xbf", 3), "+/+/"},
      {std::string("\x00\x00\x00", 3), "AAAA"},
  };
  for (const auto& [bytes, expected] : cases) {
    EXPECT_EQ(EncodeBase64(bytes, path()), expected);
    EXPECT_EQ(encodeInto(bytes), expected);
  }
}

// Each of the 64 values at each place of a round of the vector registers (up
// to 64 characters), with the ends of the ranges that select a character's
// row: the bytes are made from the text they must encode to.
TEST_P(Base64PathTest, EveryCharacterAtEveryPlace) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t shift = 0; shift < 64; ++shift) {
    std::string expected;
    for (std::size_t i = 0; i < 256; ++i) expected += alphabet[(i + shift) % 64];
    std::string bytes;
    for (std::size_t i = 0; i < expected.size(); i += 4) {
      std::uint32_t group = 0;
      for (std::size_t k = 0; k < 4; ++k)
        group = group << 6 | static_cast<std::uint32_t>(alphabet.find(expected[i + k]));
      bytes += static_cast<char>(group >> 16);
      bytes += static_cast<char>((group >> 8) & 0xff);
      bytes += static_cast<char>(group & 0xff);
    }
    EXPECT_TRUE(sameText(encodeInto(bytes), expected)) << "shift " << shift;
  }
}

TEST_P(Base64PathTest, EveryLengthGivesTheReferenceText) {
  const std::string bytes = randomBytes(4100, 7);
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const std::string_view input = std::string_view(bytes).substr(0, length);
    const std::string expected = support::ReferenceBase64(input);
    ASSERT_TRUE(sameText(encodeInto(input), expected)) << "length " << length;
    ASSERT_TRUE(sameText(EncodeBase64(input, path()), expected)) << "length " << length;
  }
}

// Bytes left over from one piece wait for the next, wherever the cut falls
// against the groups of three and the vector rounds.
TEST_P(Base64PathTest, EverySplitIntoPiecesGivesTheTextOfTheWhole) {
  const std::string bytes = randomBytes(150, 11);
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const std::string_view input = std::string_view(bytes).substr(0, length);
    const std::string expected = support::ReferenceBase64(input);
    for (std::size_t cut = 0; cut <= length; ++cut) {
      std::string out;
      Base64Encoder encoder(out, path());
      encoder.Update(input.substr(0, cut));
      encoder.Update(input.substr(cut));
      encoder.Finish();
      ASSERT_TRUE(sameText(out, expected)) << "length " << length << ", cut at " << cut;
    }
  }
  // Three pieces: the middle one of every size at every place.
  const std::string_view input = std::string_view(bytes).substr(0, 110);
  const std::string expected = support::ReferenceBase64(input);
  for (std::size_t first = 0; first <= input.size(); ++first) {
    for (std::size_t second = first; second <= input.size(); ++second) {
      std::string out;
      Base64Encoder encoder(out, path());
      encoder.Update(input.substr(0, first));
      encoder.Update(input.substr(first, second - first));
      encoder.Update(input.substr(second));
      encoder.Finish();
      ASSERT_TRUE(sameText(out, expected)) << "cuts at " << first << " and " << second;
    }
  }
}

TEST_P(Base64PathTest, PiecesLargerThanTheEncodersBlockGiveTheTextOfTheWhole) {
  const std::string bytes = randomBytes(300 * 1024 + 2, 5);
  const std::string expected = support::ReferenceBase64(bytes);
  for (std::size_t step : {1u, 7u, 64u, 49151u, 49152u, 49153u, 100000u}) {
    std::string out;
    Base64Encoder encoder(out, path());
    for (std::size_t offset = 0; offset < bytes.size(); offset += step) {
      encoder.Update(std::string_view(bytes).substr(offset, step));
    }
    encoder.Finish();
    EXPECT_TRUE(sameText(out, expected)) << "step " << step;
  }
}

}  // namespace
}  // namespace text
