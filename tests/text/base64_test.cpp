/*
 * Checks EncodeBase64 against known texts, then checks that Base64Encoder, fed in pieces and
 * closed with Finish, gives the same text.
 */
#include "text/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace text {
namespace {

TEST(Base64Test, EncodesWithTheStandardAlphabetAndPadding) {
  EXPECT_EQ(EncodeBase64(""), "");
  EXPECT_EQ(EncodeBase64("f"), "Zg==");
  EXPECT_EQ(EncodeBase64("fo"), "Zm8=");
  EXPECT_EQ(EncodeBase64("foo"), "Zm9v");
  EXPECT_EQ(EncodeBase64("foob"), "Zm9vYg==");
  EXPECT_EQ(EncodeBase64("fooba"), "Zm9vYmE=");
  EXPECT_EQ(EncodeBase64("foobar"), "Zm9vYmFy");
  // The 24 bits split into 62, 63, 62, 63, the two characters that differ in the URL alphabet.
  EXPECT_EQ(EncodeBase64(std::string("\xfb\xff\xbf", 3)), "+/+/");
  EXPECT_EQ(EncodeBase64(std::string("\x00\x00\x00", 3)), "AAAA");
}

TEST(Base64Test, PiecesOfAnySizeGiveTheSameTextAsOneWhole) {
  std::mt19937 random(7);
  std::string bytes(1000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const std::string whole = EncodeBase64(bytes);
  // All but 999 leave a three-byte group open between calls. 1000 = 3 * 333 + 1, so Finish also
  // has to pad a single last byte.
  for (std::size_t step : {1u, 2u, 4u, 5u, 7u, 64u, 999u}) {
    std::string out;
    Base64Encoder encoder(out);
    for (std::size_t offset = 0; offset < bytes.size(); offset += step) {
      encoder.Update(std::string_view(bytes).substr(offset, step));
    }
    encoder.Finish();
    EXPECT_EQ(out, whole) << "step " << step;
  }
}

}  // namespace
}  // namespace text
