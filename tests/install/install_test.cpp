// `cmake --install` of the build tree: the program, the completion scripts
// that the program prints, in the places where each shell looks, and the
// manual page; under a prefix, and below DESTDIR.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/install_tree.h"
#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;

struct InstalledFile {
  std::string Path;                   // below the prefix
  std::vector<std::string> Contents;  // the arguments that print it; empty: the manual page
};

const std::vector<InstalledFile> installedFiles = {
    {"bin/oxlen", {}},
    {"share/bash-completion/completions/oxlen", {"completion", "bash"}},
    {"share/zsh/site-functions/_oxlen", {"completion", "zsh"}},
    {"share/fish/vendor_completions.d/oxlen.fish", {"completion", "fish"}},
    {"share/man/man1/oxlen.1", {}},
};

// Every regular file below root, by its path relative to root.
std::set<std::string> filesBelow(const std::string& root) {
  std::set<std::string> found;
  if (!fs::exists(root)) return found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) found.insert(fs::relative(entry.path(), root).string());
  }
  return found;
}

void expectInstalledAt(const std::string& root) {
  std::set<std::string> expected;
  for (const InstalledFile& file : installedFiles) expected.insert(file.Path);
  EXPECT_EQ(filesBelow(root), expected);

  for (const InstalledFile& file : installedFiles) {
    SCOPED_TRACE(file.Path);
    const std::string installed = root + "/" + file.Path;
    if (!fs::exists(installed)) continue;
    if (file.Path == "bin/oxlen") {
      const fs::perms perms = fs::status(installed).permissions();
      EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none);
      support::RunOptions options;
      options.Program = installed;
      const support::RunResult r = support::Run({"--version"}, options);
      EXPECT_EQ(r.Exit, 0) << r.Err;
      EXPECT_EQ(r.Out, "oxlen version " OXLEN_VERSION "\n");
    } else if (file.Contents.empty()) {
      EXPECT_EQ(support::ReadFile(installed), support::ReadFile(OXLEN_SOURCE_DIR "/doc/oxlen.1"));
    } else {
      const support::RunResult r = support::Run(file.Contents);
      ASSERT_EQ(r.Exit, 0) << r.Err;
      EXPECT_EQ(support::ReadFile(installed), r.Out);
    }
  }
}

TEST(Install, PutsEachFileWhereItBelongsUnderThePrefix) {
  const support::TempDir dir;
  const std::string prefix = dir.Path() + "/prefix";
  support::InstallBuildTree(prefix);
  expectInstalledAt(prefix);
}

TEST(Install, StagesBelowDestdir) {
  const support::TempDir dir;
  const std::string prefix = dir.Path() + "/usr/local";
  const std::string destdir = dir.Path() + "/stage";
  support::InstallBuildTree(prefix, destdir);
  expectInstalledAt(destdir + prefix);
  EXPECT_FALSE(fs::exists(prefix));
}

}  // namespace
