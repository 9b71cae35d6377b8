#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/home.h"
#include "support/expect_throw.h"
#include "support/scoped_env.h"

namespace {

TEST(HomeDir, IsTheUserProfile) {
  ScopedEnv profile("USERPROFILE", "C:\\Users\\Zoë");
  EXPECT_EQ(platform::HomeDir(), "C:\\Users\\Zoë");
}

TEST(HomeDir, FailsWhenTheUserProfileIsEmptyOrUnset) {
  for (const std::optional<std::string>& value : {std::optional<std::string>(""), std::optional<std::string>()}) {
    ScopedEnv profile("USERPROFILE", value);
    support::ExpectThrowWithMessage<std::runtime_error>([&] { platform::HomeDir(); }, "%userprofile% is not defined");
  }
}

}  // namespace
