#include "platform/file_manager_start_windows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/file_manager_start.h"

namespace {

TEST(FileManagerStart, OnlyTheFileManagerAsParentCounts) {
  struct Case {
    std::optional<std::wstring> Parent;
    bool Expected;
  };
  const Case cases[] = {
      {L"explorer.exe", true},
      {L"cmd.exe", false},
      {L"powershell.exe", false},
      {L"explorer.exe.old", false},
      {L"", false},
      {std::nullopt, false},  // the parent has ended or cannot be read
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::StartedFromFileManager([&] { return c.Parent; }), c.Expected)
        << (c.Parent ? std::string(c.Parent->begin(), c.Parent->end()) : "no parent");
  }
}

TEST(FileManagerStart, ATestProgramIsNotStartedFromTheFileManager) {
  // Under Wine a program started from Linux has no parent in the process table.
  const std::optional<std::wstring> parent = platform::ParentProcessName();
  if (parent) {
    EXPECT_NE(*parent, L"explorer.exe");
  }
  EXPECT_FALSE(platform::StartedFromFileManager());
}

}  // namespace
