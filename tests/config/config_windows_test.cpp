#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/config.h"
#include "platform/files.h"
#include "support/expect_throw.h"
#include "support/run_binary.h"
#include "support/scoped_env.h"

namespace {

// The home directory is %USERPROFILE%; no keychain tool exists on Windows.
class WindowsKeyEnvironment : public ::testing::Test {
 protected:
  // Has to stay the first member: profileVariable_ needs its path when it is built, and
  // destruction in reverse order ends the overrides before the directory goes.
  support::TempDir home_;
  ScopedEnv profileVariable_{"USERPROFILE", home_.Path()};
  ScopedEnv configDirVariable_{"OXLEN_CONFIG_DIR", std::nullopt};
  ScopedEnv apiKeyVariable_{"OXLEN_API_KEY", std::nullopt};
  ScopedEnv noKeychainVariable_{"OXLEN_NO_KEYCHAIN", std::nullopt};

  std::string defaultConfigPath() const { return platform::JoinPath({home_.Path(), ".config", "oxlen", "config.yml"}); }
};

using WindowsConfigTest = WindowsKeyEnvironment;

TEST_F(WindowsConfigTest, ConfigPathUsesTheProfileAndBackslashes) {
  EXPECT_EQ(config::ConfigPath(), defaultConfigPath());
  EXPECT_NE(config::ConfigPath().find("\\.config\\oxlen\\config.yml"), std::string::npos);
  // Slashes turn into backslashes, the doubled slash and the dot drop out, and .. cancels y.
  ScopedEnv dir("OXLEN_CONFIG_DIR", "C:/x//y/./../z/");
  EXPECT_EQ(config::ConfigPath(), "C:\\x\\z\\config.yml");
}

TEST_F(WindowsConfigTest, SavedKeyRoundTripsAndKeyClearNeedsNoKeychainTool) {
  const std::string key = "sk\\12\"3 é\tx";
  config::SaveAPIKey(key);
  EXPECT_EQ(support::ReadFile(defaultConfigPath()), "api_key: \"sk\\\\12\\\"3 é\tx\"\n");
  EXPECT_EQ(config::LoadSavedAPIKey(), key);
  EXPECT_EQ(config::ResolveAPIKey("").Source, config::KeySource::Saved);

  EXPECT_NO_THROW(config::ClearAPIKey());
  EXPECT_FALSE(std::filesystem::exists(defaultConfigPath()));
  // A second clear finds no file, which is not an error.
  EXPECT_NO_THROW(config::ClearAPIKey());
  EXPECT_EQ(config::ResolveAPIKey("").Source, config::KeySource::None);
}

TEST_F(WindowsConfigTest, AnEmptyProfileFailsOnlyWhenTheSavedKeyIsConsulted) {
  ScopedEnv profile("USERPROFILE", "");
  EXPECT_EQ(config::ResolveAPIKey("sk-flag").Key, "sk-flag");
  support::ExpectThrowWithMessage<std::runtime_error>([&] { config::LoadSavedAPIKey(); },
                                                      "%userprofile% is not defined");
}

}  // namespace
