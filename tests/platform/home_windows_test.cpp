/*
 * Checks that HomeDir returns USERPROFILE unchanged, text beyond ASCII included, and throws when
 * it is empty or unset.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/home.h"
#include "support/scoped_env.h"

namespace {

TEST(HomeDir, IsTheUserProfile) {
  ScopedEnv profile("USERPROFILE", "C:\\Users\\Zoë");
  EXPECT_EQ(platform::HomeDir(), "C:\\Users\\Zoë");
}

TEST(HomeDir, FailsWhenTheUserProfileIsEmptyOrUnset) {
  // The first optional holds an empty string, the second nothing; both must give the same error.
  for (const std::optional<std::string>& value : {std::optional<std::string>(""), std::optional<std::string>()}) {
    ScopedEnv profile("USERPROFILE", value);
    try {
      platform::HomeDir();
      FAIL() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "%userprofile% is not defined");
    }
  }
}

}  // namespace
