#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "config/key_store.h"
#include "config/keychain.h"
#include "key_environment.h"
#include "support/expect_throw.h"
#include "support/manual_clock.h"

namespace {

// Account and service must be the same for finding, deleting and adding, or an entry stored by one
// command would be missed by the others.
const std::vector<std::string> findArgs = {"find-generic-password", "-a", "api_key", "-s", "oxlen-cli", "-w"};
const std::vector<std::string> deleteArgs = {"delete-generic-password", "-a", "api_key", "-s", "oxlen-cli"};
// This is a line for the tool's interactive mode, not an argument list, hence the quotes inside
// it. The key follows directly as hex digits.
const std::string addPrefix = "add-generic-password -U -a \"api_key\" -s \"oxlen-cli\" -X ";

using KeychainTest = KeyEnvironment;

TEST_F(KeychainTest, SaveHandsTheKeyOverAsHexOnStandardInputAndReadsItBack) {
  const std::string key = "sk \"1\"\\ $HOME é";
  config::SaveKeychain(key);
  std::vector<FakeSecurity::Call> calls = security_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Args, std::vector<std::string>{"-i"});
  EXPECT_EQ(calls[0].StdinText, addPrefix + "736b202231225c2024484f4d4520c3a9\n");
  EXPECT_EQ(calls[1].Args, findArgs);
  EXPECT_EQ(calls[1].StdinText, "");
  for (const FakeSecurity::Call& call : calls) {
    for (const std::string& arg : call.Args) {
      EXPECT_EQ(arg.find("sk"), std::string::npos) << "the key must never be an argument";
    }
  }
  EXPECT_EQ(config::LoadKeychain(), key);
}

TEST_F(KeychainTest, KeyTooLongForOneInteractiveLineIsRefusedWithoutStartingTheTool) {
  // The tool reads lines shorter than 4096 bytes, line feed included.
  const std::size_t longest = (4095 - addPrefix.size() - 1) / 2;
  EXPECT_THROW(config::SaveKeychain(std::string(longest + 1, 'k')), std::runtime_error);
  EXPECT_TRUE(security_.Calls().empty());
  config::SaveKeychain(std::string(longest, 'k'));
  ASSERT_FALSE(security_.Calls().empty());
  EXPECT_GE(security_.Calls()[0].StdinText.size(), 4094u);
  EXPECT_EQ(config::LoadKeychain(), std::string(longest, 'k'));
}

TEST_F(KeychainTest, SaveFailsWhenTheToolFailsOrTheKeychainKeepsSomethingElse) {
  security_.FailOn("-i");
  support::ExpectThrowWithMessage<std::runtime_error>([&] { config::SaveKeychain("sk-1"); },
                                                      "security add-generic-password: exit status 1");
  std::filesystem::remove(security_.Directory() + "/fail--i");

  // The interactive mode ended well, yet the keychain gives back another key:
  // what it holds is removed so that it cannot shadow the file.
  security_.PrintOnFind("mangled\n");
  EXPECT_THROW(config::SaveKeychain("sk-1"), std::runtime_error);
  EXPECT_EQ(security_.Calls().back().Args, deleteArgs);
  EXPECT_FALSE(security_.HoldsSecret());
}

TEST_F(KeychainTest, LoadTrimsTheOutputAndFailsOnNonZeroExit) {
  support::ExpectThrowWithMessage<std::runtime_error>([&] { config::LoadKeychain(); },
                                                      "security find-generic-password: exit status 44");
  security_.PrintOnFind("  sk-1 \n");
  EXPECT_EQ(config::LoadKeychain(), "sk-1");
  security_.PrintOnFind("");
  EXPECT_EQ(config::LoadKeychain(), "");
  ASSERT_EQ(security_.Calls().size(), 3u);
  for (const FakeSecurity::Call& call : security_.Calls()) {
    EXPECT_EQ(call.Args, findArgs);
    EXPECT_EQ(call.StdinText, "");
  }
}

TEST_F(KeychainTest, ClearRunsDeleteAndFailsOnNonZeroExit) {
  security_.StoreHex("6b");
  config::ClearKeychain();
  EXPECT_FALSE(security_.HoldsSecret());
  EXPECT_THROW(config::ClearKeychain(), std::runtime_error);  // no entry any more
  ASSERT_EQ(security_.Calls().size(), 2u);
  EXPECT_EQ(security_.Calls()[0].Args, deleteArgs);
}

TEST_F(KeychainTest, AbsentToolIsANotFoundError) {
  ScopedEnv path("PATH", home_.Path() + "/no-tools-here");
  for (auto operation : {+[] { config::SaveKeychain("sk-1"); }, +[] { (void)config::LoadKeychain(); },
                         +[] { config::ClearKeychain(); }}) {
    support::ExpectThrowWithMessage<std::system_error>(
        operation, "security: executable file not found in PATH",
        [](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory); });
  }
}

// A tool that never ends (a keychain waiting for somebody to unlock it) gets
// five seconds of the clock each call, then it is killed.
TEST_F(KeychainTest, EachCallEndsAfterFiveSeconds) {
  support::TempDir hanging;
  hanging.Write("security", "#!/bin/sh\nexec sleep 1000\n", 0755);
  ScopedEnv path("PATH", hanging.Path() + ":" + platform::GetEnv("PATH"));
  support::ManualClock clock;
  for (auto operation : {+[](const platform::Clock& c) { config::SaveKeychain("sk-1", c); },
                         +[](const platform::Clock& c) { (void)config::LoadKeychain(c); },
                         +[](const platform::Clock& c) { config::ClearKeychain(c); }}) {
    const auto start = clock.Now();
    support::ExpectThrowWithMessage<std::system_error>(
        [&] { operation(clock); }, "security: killed at its time limit",
        [](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::timed_out); });
    EXPECT_EQ(clock.Now() - start, std::chrono::seconds(5));
  }
}

TEST_F(KeychainTest, TheToolNeverSeesTheKeyOfTheEnvironment) {
  ScopedEnv key("OXLEN_API_KEY", "sk-from-environment");
  config::SaveKeychain("sk-1");
  (void)config::LoadKeychain();
  config::ClearKeychain();
  const std::vector<FakeSecurity::Call> calls = security_.Calls();
  ASSERT_EQ(calls.size(), 4u);
  for (const FakeSecurity::Call& call : calls) {
    EXPECT_FALSE(call.SawAPIKeyVariable) << call.Args[0];
  }
}

// The store choice with the keychain in use, as on macOS builds.
using KeychainInUseTest = KeyEnvironment;

TEST_F(KeychainInUseTest, SavedKeyGoesToTheKeychainAndTheFileGoes) {
  const std::string path = home_.Write(".config/oxlen/config.yml", "api_key: \"old\"\n");
  config::SaveKey("sk-new", true);
  // A file left behind would bring the old key back as soon as the keychain could not answer.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(security_.StoredHex(), "736b2d6e6577");
  EXPECT_EQ(config::LoadSavedKey(true), "sk-new");
  // With the keychain off the file is the store, and it is gone.
  EXPECT_EQ(config::LoadSavedKey(false), "");
}

TEST_F(KeychainInUseTest, LoadFallsBackToTheFileWhenTheKeychainFailsOrIsEmpty) {
  home_.Write(".config/oxlen/config.yml", "api_key: \"from-file\"\n");
  EXPECT_EQ(config::LoadSavedKey(true), "from-file");  // no entry: exit 44
  // A lone line feed trims to nothing, and an empty answer falls back to the file just like a
  // failed one.
  security_.PrintOnFind("\n");
  EXPECT_EQ(config::LoadSavedKey(true), "from-file");
  security_.PrintOnFind("from-keychain\n");
  EXPECT_EQ(config::LoadSavedKey(true), "from-keychain");
  ScopedEnv path("PATH", home_.Path() + "/no-tools-here");
  EXPECT_EQ(config::LoadSavedKey(true), "from-file");
}

TEST_F(KeychainInUseTest, FailedKeychainWriteFallsBackToTheFileAndDropsTheStaleEntry) {
  security_.StoreHex("6f6c64");  // "old", saved earlier
  security_.FailOn("-i");
  config::SaveKey("sk-new", true);
  EXPECT_EQ(support::ReadFile(DefaultConfigPath()), "api_key: \"sk-new\"\n");
  // Loading asks the keychain first, so an old entry left there would win over the new key in the
  // file.
  EXPECT_FALSE(security_.HoldsSecret());
  EXPECT_EQ(config::LoadSavedKey(true), "sk-new");
}

TEST_F(KeychainInUseTest, KeyNeitherStoreCanHoldChangesNothing) {
  security_.StoreHex("6f6c64");
  security_.FailOn("-i");
  const std::string path = home_.Write(".config/oxlen/config.yml", "api_key: \"old\"\n");
  // The line break rules out the file and the failing tool rules out the keychain. Whether the
  // file can take the key must be settled before the old entry is dropped, or both would be lost.
  EXPECT_THROW(config::SaveKey("sk\nnew", true), std::runtime_error);
  EXPECT_EQ(support::ReadFile(path), "api_key: \"old\"\n");
  EXPECT_TRUE(security_.HoldsSecret());
}

TEST_F(KeychainInUseTest, KeyTheFileCannotHoldCanStillGoToTheKeychain) {
  // The limits of the file format apply only when the file is needed; as hex, the final quote is a
  // byte like the others.
  config::SaveKey("ends-in-quote\"", true);
  EXPECT_EQ(config::LoadSavedKey(true), "ends-in-quote\"");
  EXPECT_FALSE(std::filesystem::exists(DefaultConfigPath()));
}

}  // namespace
