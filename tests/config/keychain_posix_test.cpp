#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "config/key_store.h"
#include "config/keychain.h"
#include "key_environment.h"

namespace {

const std::vector<std::string> findArgs = {"find-generic-password", "-a", "api_key", "-s", "oxlen-cli", "-w"};
const std::vector<std::string> deleteArgs = {"delete-generic-password", "-a", "api_key", "-s", "oxlen-cli"};
const std::string addPrefix = "add-generic-password -U -a \"api_key\" -s \"oxlen-cli\" -X ";

using KeychainTest = KeyEnvironment;

TEST_F(KeychainTest, SaveHandsTheKeyOverAsHexOnStandardInputAndReadsItBack) {
  const std::string key = "sk \"1\"\\ $HOME é";
  config::saveKeychain(key);
  std::vector<FakeSecurity::Call> calls = security.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"-i"});
  EXPECT_EQ(calls[0].stdinText, addPrefix + "736b202231225c2024484f4d4520c3a9\n");
  EXPECT_EQ(calls[1].args, findArgs);
  EXPECT_EQ(calls[1].stdinText, "");
  for (const FakeSecurity::Call& call : calls) {
    for (const std::string& arg : call.args) {
      EXPECT_EQ(arg.find("sk"), std::string::npos) << "the key must never be an argument";
    }
  }
  EXPECT_EQ(config::loadKeychain(), key);
}

TEST_F(KeychainTest, KeyTooLongForOneInteractiveLineIsRefusedWithoutStartingTheTool) {
  // The tool reads lines shorter than 4096 bytes, line feed included.
  const std::size_t longest = (4095 - addPrefix.size() - 1) / 2;
  EXPECT_THROW(config::saveKeychain(std::string(longest + 1, 'k')), std::runtime_error);
  EXPECT_TRUE(security.calls().empty());
  config::saveKeychain(std::string(longest, 'k'));
  ASSERT_FALSE(security.calls().empty());
  EXPECT_GE(security.calls()[0].stdinText.size(), 4094u);
  EXPECT_EQ(config::loadKeychain(), std::string(longest, 'k'));
}

TEST_F(KeychainTest, SaveFailsWhenTheToolFailsOrTheKeychainKeepsSomethingElse) {
  security.failOn("-i");
  try {
    config::saveKeychain("sk-1");
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "security add-generic-password: exit status 1");
  }
  std::filesystem::remove(security.directory() + "/fail--i");

  // The interactive mode ended well, yet the keychain gives back another key:
  // what it holds is removed so that it cannot shadow the file.
  security.printOnFind("mangled\n");
  EXPECT_THROW(config::saveKeychain("sk-1"), std::runtime_error);
  EXPECT_EQ(security.calls().back().args, deleteArgs);
  EXPECT_FALSE(security.holdsSecret());
}

TEST_F(KeychainTest, LoadTrimsTheOutputAndFailsOnNonZeroExit) {
  try {
    config::loadKeychain();
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "security find-generic-password: exit status 44");
  }
  security.printOnFind("  sk-1 \n");
  EXPECT_EQ(config::loadKeychain(), "sk-1");
  security.printOnFind("");
  EXPECT_EQ(config::loadKeychain(), "");
  ASSERT_EQ(security.calls().size(), 3u);
  for (const FakeSecurity::Call& call : security.calls()) {
    EXPECT_EQ(call.args, findArgs);
    EXPECT_EQ(call.stdinText, "");
  }
}

TEST_F(KeychainTest, ClearRunsDeleteAndFailsOnNonZeroExit) {
  security.storeHex("6b");
  config::clearKeychain();
  EXPECT_FALSE(security.holdsSecret());
  EXPECT_THROW(config::clearKeychain(), std::runtime_error);  // no entry any more
  ASSERT_EQ(security.calls().size(), 2u);
  EXPECT_EQ(security.calls()[0].args, deleteArgs);
}

TEST_F(KeychainTest, AbsentToolIsANotFoundError) {
  ScopedEnv path("PATH", home.path() + "/no-tools-here");
  for (auto operation : {+[] { config::saveKeychain("sk-1"); }, +[] { (void)config::loadKeychain(); },
                         +[] { config::clearKeychain(); }}) {
    try {
      operation();
      ADD_FAILURE() << "no error";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
  }
}

TEST_F(KeychainTest, TheToolNeverSeesTheKeyOfTheEnvironment) {
  ScopedEnv key("OXLEN_API_KEY", "sk-from-environment");
  config::saveKeychain("sk-1");
  (void)config::loadKeychain();
  config::clearKeychain();
  const std::vector<FakeSecurity::Call> calls = security.calls();
  ASSERT_EQ(calls.size(), 4u);
  for (const FakeSecurity::Call& call : calls) {
    EXPECT_FALSE(call.sawAPIKeyVariable) << call.args[0];
  }
}

// The store choice with the keychain in use, as on macOS builds.
using KeychainInUseTest = KeyEnvironment;

TEST_F(KeychainInUseTest, SavedKeyGoesToTheKeychainAndTheFileGoes) {
  const std::string path = home.write(".config/oxlen/config.yml", "api_key: \"old\"\n");
  config::saveKey("sk-new", true);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(security.storedHex(), "736b2d6e6577");
  EXPECT_EQ(config::loadSavedKey(true), "sk-new");
  // With the keychain off the file is the store, and it is gone.
  EXPECT_EQ(config::loadSavedKey(false), "");
}

TEST_F(KeychainInUseTest, LoadFallsBackToTheFileWhenTheKeychainFailsOrIsEmpty) {
  home.write(".config/oxlen/config.yml", "api_key: \"from-file\"\n");
  EXPECT_EQ(config::loadSavedKey(true), "from-file");  // no entry: exit 44
  security.printOnFind("\n");
  EXPECT_EQ(config::loadSavedKey(true), "from-file");
  security.printOnFind("from-keychain\n");
  EXPECT_EQ(config::loadSavedKey(true), "from-keychain");
  ScopedEnv path("PATH", home.path() + "/no-tools-here");
  EXPECT_EQ(config::loadSavedKey(true), "from-file");
}

TEST_F(KeychainInUseTest, FailedKeychainWriteFallsBackToTheFileAndDropsTheStaleEntry) {
  security.storeHex("6f6c64");  // "old", saved earlier
  security.failOn("-i");
  config::saveKey("sk-new", true);
  EXPECT_EQ(support::ReadFile(defaultConfigPath()), "api_key: \"sk-new\"\n");
  EXPECT_FALSE(security.holdsSecret());
  EXPECT_EQ(config::loadSavedKey(true), "sk-new");
}

TEST_F(KeychainInUseTest, KeyNeitherStoreCanHoldChangesNothing) {
  security.storeHex("6f6c64");
  security.failOn("-i");
  const std::string path = home.write(".config/oxlen/config.yml", "api_key: \"old\"\n");
  EXPECT_THROW(config::saveKey("sk\nnew", true), std::runtime_error);
  EXPECT_EQ(support::ReadFile(path), "api_key: \"old\"\n");
  EXPECT_TRUE(security.holdsSecret());
}

TEST_F(KeychainInUseTest, KeyTheFileCannotHoldCanStillGoToTheKeychain) {
  config::saveKey("ends-in-quote\"", true);
  EXPECT_EQ(config::loadSavedKey(true), "ends-in-quote\"");
  EXPECT_FALSE(std::filesystem::exists(defaultConfigPath()));
}

}  // namespace
