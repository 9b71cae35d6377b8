/*
 * Puts one variable through unset, empty, padded and long values with ScopedEnv and checks what
 * LookupEnv or GetEnv then returns.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace {

TEST(Environment, TellsUnsetFromEmpty) {
  {
    ScopedEnv unset("OXLEN_TEST_VARIABLE", std::nullopt);
    EXPECT_EQ(platform::LookupEnv("OXLEN_TEST_VARIABLE"), std::nullopt);
    EXPECT_EQ(platform::GetEnv("OXLEN_TEST_VARIABLE"), "");
  }
  {
    ScopedEnv empty("OXLEN_TEST_VARIABLE", "");
    EXPECT_EQ(platform::LookupEnv("OXLEN_TEST_VARIABLE"), std::optional<std::string>(""));
  }
  {
    ScopedEnv set("OXLEN_TEST_VARIABLE", " a=b ");
    EXPECT_EQ(platform::GetEnv("OXLEN_TEST_VARIABLE"), " a=b ");
  }
  // Beyond ASCII, and longer than a first guess at the size.
  const std::string wide = "é漢 " + std::string(300, 'x');
  // The value is 306 bytes in UTF-8 (2 + 3 + 1 + 300), so a fixed 256-byte buffer would cut it
  // short.
  ScopedEnv set("OXLEN_TEST_VARIABLE", wide);
  EXPECT_EQ(platform::GetEnv("OXLEN_TEST_VARIABLE"), wide);
}

}  // namespace
