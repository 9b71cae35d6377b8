#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "config/config.h"
#include "config/keychain.h"
#include "config/system_keychain.h"
#include "key_environment.h"
#include "platform/files.h"
#include "support/expect_throw.h"

namespace {

// Changes the umask of the whole process and puts the old one back at the end of the scope, even
// when a fatal assertion leaves the test early. umask() returns the previous mask while setting
// the new one, so one call does both.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

using ConfigPathTest = KeyEnvironment;

TEST_F(ConfigPathTest, FollowsConfigDirOrHome) {
  EXPECT_EQ(config::ConfigPath(), DefaultConfigPath());
  struct Case {
    std::string Dir, Want;
  };
  const Case cases[] = {
      {"/x/y", "/x/y/config.yml"},
      {"/x/y/", "/x/y/config.yml"},
      {"/a//b/./../c", "/a/c/config.yml"},
      {"relative/dir", "relative/dir/config.yml"},
      {".", "config.yml"},
  };
  for (const Case& c : cases) {
    ScopedEnv dir("OXLEN_CONFIG_DIR", c.Dir);
    EXPECT_EQ(config::ConfigPath(), c.Want) << c.Dir;
  }
}

TEST(KeySourceName, NamesAsWrittenInJSON) {
  EXPECT_EQ(config::KeySourceName(config::KeySource::Flag), "flag");
  EXPECT_EQ(config::KeySourceName(config::KeySource::Env), "env");
  EXPECT_EQ(config::KeySourceName(config::KeySource::Saved), "saved");
  EXPECT_EQ(config::KeySourceName(config::KeySource::None), "none");
}

using SaveAPIKeyTest = KeyEnvironment;

TEST_F(SaveAPIKeyTest, WritesOneQuotedLineWithPrivateModesAndReadsItBack) {
  // Under this mask a file created with 0666 would end up as 0644 and a directory created with
  // 0777 as 0755. The 0600 and 0700 below must therefore come from the saving code itself.
  ScopedUmask umask(022);
  const std::string key = "sk\\12\"3 é\tx";
  config::SaveAPIKey(key);
  // The backslash and the quote are escaped, while the tab and the é are stored as they are.
  EXPECT_EQ(support::ReadFile(DefaultConfigPath()), "api_key: \"sk\\\\12\\\"3 é\tx\"\n");
  EXPECT_EQ(ModeOf(DefaultConfigPath()), 0600u);
  EXPECT_EQ(ModeOf(home_.Path() + "/.config/oxlen"), 0700u);
  EXPECT_EQ(ModeOf(home_.Path() + "/.config"), 0700u);
  EXPECT_EQ(config::LoadSavedAPIKey(), key);
  config::KeyResult result = config::ResolveAPIKey("");
  EXPECT_EQ(result.Key, key);
  EXPECT_EQ(result.Source, config::KeySource::Saved);
}

TEST_F(SaveAPIKeyTest, CreatesMissingConfigDirAndReadsNothingBeforeThat) {
  ScopedUmask umask(022);
  const std::string dir = home_.Path() + "/not/yet";
  ScopedEnv configDir("OXLEN_CONFIG_DIR", dir);
  // A missing directory reads as no key and is not created by the attempt. This has to be checked
  // before the save, which creates both levels.
  EXPECT_EQ(config::LoadSavedAPIKey(), "");
  EXPECT_FALSE(std::filesystem::exists(home_.Path() + "/not"));
  config::SaveAPIKey("sk-1");
  EXPECT_EQ(ModeOf(home_.Path() + "/not"), 0700u);
  EXPECT_EQ(ModeOf(dir), 0700u);
  EXPECT_EQ(ModeOf(dir + "/config.yml"), 0600u);
  EXPECT_EQ(support::ReadFile(dir + "/config.yml"), "api_key: \"sk-1\"\n");
}

TEST_F(SaveAPIKeyTest, ReplacesWholeFileAndKeepsItsMode) {
  // Mode 0640 differs from the 0600 of a new file, so finding it afterwards shows that it was
  // taken over from the old one. The comment and base_url do not survive, because the saved text
  // consists of the key line alone.
  const std::string path = home_.Write(".config/oxlen/config.yml", "# mine\napi_key: \"old\"\nbase_url: x\n", 0640);
  config::SaveAPIKey("new");
  EXPECT_EQ(support::ReadFile(path), "api_key: \"new\"\n");
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(std::filesystem::directory_iterator(home_.Path() + "/.config/oxlen")->path().filename(), "config.yml");
}

TEST_F(SaveAPIKeyTest, RefusesKeysItCannotStoreAndLeavesTheFileUntouched) {
  struct Case {
    std::string Key, Message;
  };
  const Case cases[] = {
      {"", "api key is empty"},
      {"sk\n123", "api key contains a line break and cannot be saved to the config file"},
      {"sk\r", "api key contains a line break and cannot be saved to the config file"},
      {"sk-123\"", "api key ends with a double quote and cannot be saved to the config file"},
  };
  for (const Case& c : cases) {
    support::ExpectThrowWithMessage<std::runtime_error>([&] { config::SaveAPIKey(c.Key); }, c.Message);
  }
  // Not even the directory was made.
  EXPECT_FALSE(std::filesystem::exists(home_.Path() + "/.config"));

  const std::string path = home_.Write(".config/oxlen/config.yml", "api_key: \"kept\"\n", 0644);
  for (const Case& c : cases) {
    EXPECT_THROW(config::SaveAPIKey(c.Key), std::runtime_error);
    EXPECT_EQ(support::ReadFile(path), "api_key: \"kept\"\n");
    EXPECT_EQ(ModeOf(path), 0644u);
  }
}

TEST_F(SaveAPIKeyTest, FileErrorsAreReturned) {
  home_.Write("blocker", "a file where the directory should be");
  ScopedEnv configDir("OXLEN_CONFIG_DIR", home_.Path() + "/blocker/oxlen");
  support::ExpectThrowWithMessage<std::system_error>(
      [] { config::SaveAPIKey("sk-1"); }, "mkdir " + home_.Path() + "/blocker: not a directory",
      [](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::not_a_directory); });
}

using ResolveAPIKeyTest = KeyEnvironment;

TEST_F(ResolveAPIKeyTest, OptionThenEnvironmentThenSavedThenNone) {
  {
    config::KeyResult none = config::ResolveAPIKey("");
    EXPECT_EQ(none.Key, "");
    EXPECT_EQ(none.Source, config::KeySource::None);
  }
  home_.Write(".config/oxlen/config.yml", "api_key: \"saved-key\"\n");
  struct Case {
    std::string Option;
    std::optional<std::string> Env;
    std::string WantKey;
    config::KeySource WantSource;
  };
  const Case cases[] = {
      {"flag-key", "env-key", "flag-key", config::KeySource::Flag},
      {" ", "env-key", " ", config::KeySource::Flag},  // only emptiness is tested, nothing is trimmed
      {"", " env-key\n", " env-key\n", config::KeySource::Env},
      {"", "", "saved-key", config::KeySource::Saved},
      {"", std::nullopt, "saved-key", config::KeySource::Saved},
  };
  for (const Case& c : cases) {
    ScopedEnv env("OXLEN_API_KEY", c.Env);
    config::KeyResult result = config::ResolveAPIKey(c.Option);
    EXPECT_EQ(result.Key, c.WantKey) << "option '" << c.Option << "'";
    EXPECT_EQ(result.Source, c.WantSource) << "option '" << c.Option << "'";
  }
}

TEST_F(ResolveAPIKeyTest, UnreadableSavedStoreFailsOnlyWhenItIsConsulted) {
  std::filesystem::create_directories(DefaultConfigPath());  // a directory where the file should be
  EXPECT_EQ(config::ResolveAPIKey("flag-key").Source, config::KeySource::Flag);
  {
    ScopedEnv env("OXLEN_API_KEY", "env-key");
    EXPECT_EQ(config::ResolveAPIKey("").Source, config::KeySource::Env);
  }
  support::ExpectThrowWithMessage<std::system_error>([&] { config::ResolveAPIKey(""); },
                                                     "read " + DefaultConfigPath() + ": is a directory");
}

using ClearAPIKeyTest = KeyEnvironment;

TEST_F(ClearAPIKeyTest, RemovesFileKeepsDirectoryAndAlwaysTriesTheKeychain) {
  ScopedEnv noKeychain("OXLEN_NO_KEYCHAIN", "1");
  const std::string path = home_.Write(".config/oxlen/config.yml", "api_key: \"k\"\n");
  security_.StoreHex("6b");
  config::ClearAPIKey();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::is_directory(home_.Path() + "/.config/oxlen"));
  EXPECT_FALSE(security_.HoldsSecret());
  ASSERT_EQ(security_.Calls().size(), 1u);
  EXPECT_EQ(security_.Calls()[0].Args,
            (std::vector<std::string>{"delete-generic-password", "-a", "api_key", "-s", "oxlen-cli"}));
  EXPECT_EQ(security_.Calls()[0].StdinText, "");

  // Nothing saved anywhere: the tool fails (no entry), which is not reported.
  EXPECT_NO_THROW(config::ClearAPIKey());
  EXPECT_EQ(security_.Calls().size(), 2u);
}

TEST_F(ClearAPIKeyTest, IgnoresAFailingOrAbsentKeychainTool) {
  const std::string path = home_.Write(".config/oxlen/config.yml", "api_key: \"k\"\n");
  security_.FailOn("delete-generic-password");
  EXPECT_NO_THROW(config::ClearAPIKey());
  EXPECT_FALSE(std::filesystem::exists(path));

  home_.Write(".config/oxlen/config.yml", "api_key: \"k\"\n");
  // The first half covers a tool that runs and fails, this one a tool that cannot be started at
  // all. The file is written anew because the first clear removed it.
  ScopedEnv path2("PATH", home_.Path() + "/no-tools-here");
  EXPECT_NO_THROW(config::ClearAPIKey());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ClearAPIKeyTest, FileErrorsAreReturned) {
  // A file that cannot be removed is reported, while a missing file and keychain trouble are not.
  std::filesystem::create_directories(DefaultConfigPath());
  EXPECT_THROW(config::ClearAPIKey(), std::system_error);
}

using KeychainDecisionTest = KeyEnvironment;

TEST_F(KeychainDecisionTest, OnlyExactlyOneOrAConfigDirTurnsItOff) {
  const bool platformAnswer = config::SystemHasKeychain();
  EXPECT_EQ(config::ShouldUseKeychain(), platformAnswer);
  struct Case {
    std::optional<std::string> NoKeychain, ConfigDir;
    bool Want;
  };
  const Case cases[] = {
      {"1", std::nullopt, false},
      {std::nullopt, "/some/dir", false},
      {"1 ", std::nullopt, platformAnswer},
      {"true", std::nullopt, platformAnswer},
      {"0", "", platformAnswer},
  };
  for (const Case& c : cases) {
    ScopedEnv noKeychain("OXLEN_NO_KEYCHAIN", c.NoKeychain);
    ScopedEnv configDir("OXLEN_CONFIG_DIR", c.ConfigDir);
    EXPECT_EQ(config::ShouldUseKeychain(), c.Want) << c.NoKeychain.value_or("unset");
  }
}

TEST_F(KeychainDecisionTest, SavingAndLoadingWithKeychainOffNeverStartTheTool) {
  // Tries each switch alone. The second also moves the file to cfg, so that round cannot read what
  // the first one saved.
  for (const auto& [name, value] :
       {std::pair<std::string, std::string>{"OXLEN_NO_KEYCHAIN", "1"}, {"OXLEN_CONFIG_DIR", home_.Path() + "/cfg"}}) {
    ScopedEnv off(name, value);
    config::SaveAPIKey("sk-1");
    EXPECT_EQ(config::LoadSavedAPIKey(), "sk-1");
    EXPECT_EQ(config::ResolveAPIKey("").Key, "sk-1");
  }
  EXPECT_TRUE(security_.Calls().empty());
}

}  // namespace
