#include "http/trust_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "support/run_binary.h"
#include "support/scoped_env.h"

namespace http {
namespace {

namespace fs = std::filesystem;

const std::string debian = "/etc/ssl/certs/ca-certificates.crt";
const std::string fedora = "/etc/pki/tls/certs/ca-bundle.crt";
const std::string suse = "/etc/ssl/ca-bundle.pem";
const std::string extracted = "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem";
const std::string certPem = "/etc/ssl/cert.pem";
const std::string directory = "/etc/ssl/certs";

struct Case {
  const char* What;
  std::vector<std::string> Files;        // made below the root
  std::vector<std::string> Directories;  // made below the root
  std::string File;                      // expected, below the root; empty: none
  std::string DirectoryFound;            // expected, below the root; empty: none
};

// A root with some of the places filled in; the first bundle file that is a
// file wins, the directory only when there is none.
TEST(TrustStore, TakesTheFirstBundleFileThatExistsElseTheDirectory) {
  const Case cases[] = {
      {"nothing", {}, {}, "", ""},
      {"Debian", {debian}, {}, debian, ""},
      {"Fedora", {fedora}, {}, fedora, ""},
      {"openSUSE", {suse}, {}, suse, ""},
      {"the extracted bundle", {extracted}, {}, extracted, ""},
      {"cert.pem", {certPem}, {}, certPem, ""},
      {"every file: the first in order", {certPem, extracted, suse, fedora, debian}, {}, debian, ""},
      {"all but the first", {certPem, extracted, suse, fedora}, {}, fedora, ""},
      {"the directory alone", {}, {directory}, "", directory},
      {"a file beats the directory", {directory + "/some-ca.pem", certPem}, {}, certPem, ""},
      {"a directory where a file is looked for", {suse}, {debian}, suse, ""},
      {"the directory's place taken by a file", {"/etc/ssl/certs"}, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScopedEnv file("SSL_CERT_FILE", std::nullopt);
    ScopedEnv dir("SSL_CERT_DIR", std::nullopt);
    const support::TempDir root;
    for (const std::string& d : c.Directories) fs::create_directories(root.Path() + d);
    for (const std::string& f : c.Files) root.Write(f.substr(1), "certificates\n");
    const TrustStore found = FindTrustStore(root.Path());
    EXPECT_EQ(found.File, c.File.empty() ? "" : root.Path() + c.File);
    EXPECT_EQ(found.Directory, c.DirectoryFound.empty() ? "" : root.Path() + c.DirectoryFound);
  }
}

// Fedora's bundle file is a link into the extracted trust store: a link to a
// file counts, a link to nothing does not.
TEST(TrustStore, FollowsLinksToFilesAndSkipsBrokenOnes) {
  ScopedEnv file("SSL_CERT_FILE", std::nullopt);
  ScopedEnv dir("SSL_CERT_DIR", std::nullopt);
  const support::TempDir root;
  const std::string target = root.Write(extracted.substr(1), "certificates\n");
  fs::create_directories(root.Path() + "/etc/ssl/certs");
  fs::create_directories(root.Path() + "/etc/pki/tls/certs");
  std::error_code error;
  fs::create_symlink(root.Path() + "/nowhere", root.Path() + debian, error);
  if (!error) fs::create_symlink(target, root.Path() + fedora, error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  EXPECT_EQ(FindTrustStore(root.Path()).File, root.Path() + fedora);
}

// What the caller names comes first, as it is, even where a bundle exists;
// a variable set to nothing is not set.
TEST(TrustStore, TheVariablesComeFirst) {
  const support::TempDir root;
  root.Write(debian.substr(1), "certificates\n");
  struct Variables {
    std::optional<std::string> File, Dir;
    std::string FoundFile, FoundDirectory;  // empty: the Debian bundle below the root is found
  };
  const Variables cases[] = {
      {"/my/roots.pem", std::nullopt, "/my/roots.pem", ""},
      {std::nullopt, "/my/roots.d", "", "/my/roots.d"},
      {"/my/roots.pem", "/my/roots.d", "/my/roots.pem", "/my/roots.d"},
      {"", "", "", ""},
  };
  for (const Variables& c : cases) {
    SCOPED_TRACE(c.File.value_or("(unset)") + " " + c.Dir.value_or("(unset)"));
    ScopedEnv file("SSL_CERT_FILE", c.File);
    ScopedEnv dir("SSL_CERT_DIR", c.Dir);
    const TrustStore found = FindTrustStore(root.Path());
    if (c.FoundFile.empty() && c.FoundDirectory.empty()) {
      EXPECT_EQ(found.File, root.Path() + debian);
      EXPECT_EQ(found.Directory, "");
    } else {
      EXPECT_EQ(found.File, c.FoundFile);
      EXPECT_EQ(found.Directory, c.FoundDirectory);
    }
  }
}

}  // namespace
}  // namespace http
