/*
 * Checks that environment lookups tell an unset variable from an empty one, and that the home
 * directory comes from HOME or else from the password database.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/home.h"
#include "support/scoped_env.h"

namespace {

TEST(Environment, TellsUnsetFromEmpty) {
  {
    // nullopt leaves the variable unset. LookupEnv reports that as nullopt, while GetEnv folds it
    // into an empty text.
    ScopedEnv unset("OXLEN_TEST_VARIABLE", std::nullopt);
    EXPECT_EQ(platform::LookupEnv("OXLEN_TEST_VARIABLE"), std::nullopt);
    EXPECT_EQ(platform::GetEnv("OXLEN_TEST_VARIABLE"), "");
  }
  {
    ScopedEnv empty("OXLEN_TEST_VARIABLE", "");
    EXPECT_EQ(platform::LookupEnv("OXLEN_TEST_VARIABLE"), std::optional<std::string>(""));
  }
  ScopedEnv set("OXLEN_TEST_VARIABLE", " a=b ");
  EXPECT_EQ(platform::GetEnv("OXLEN_TEST_VARIABLE"), " a=b ");
}

TEST(HomeDir, PrefersNonEmptyHome) {
  ScopedEnv home("HOME", "/some/where/else");
  EXPECT_EQ(platform::HomeDir(), "/some/where/else");
}

TEST(HomeDir, FallsBackToPasswordDatabaseWhenHomeIsEmptyOrUnset) {
  const passwd* entry = ::getpwuid(::getuid());
  // An assertion, because the checks below dereference entry.
  ASSERT_NE(entry, nullptr) << "the test user needs a password database entry";
  {
    ScopedEnv home("HOME", "");
    EXPECT_EQ(platform::HomeDir(), entry->pw_dir);
  }
  ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(platform::HomeDir(), entry->pw_dir);
}

}  // namespace
