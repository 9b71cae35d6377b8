/*
 * Checks that HomeDir takes a non-empty HOME and otherwise the directory in the real user's
 * password database entry.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/home.h"
#include "support/scoped_env.h"

namespace {

TEST(HomeDir, PrefersNonEmptyHome) {
  ScopedEnv home("HOME", "/some/where/else");
  EXPECT_EQ(platform::HomeDir(), "/some/where/else");
}

TEST(HomeDir, FallsBackToPasswordDatabaseWhenHomeIsEmptyOrUnset) {
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr) << "the test user needs a password database entry";
  {
    // The block ends this override before the next one on HOME begins.
    ScopedEnv home("HOME", "");
    EXPECT_EQ(platform::HomeDir(), entry->pw_dir);
  }
  ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(platform::HomeDir(), entry->pw_dir);
}

}  // namespace
