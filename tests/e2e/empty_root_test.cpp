// The static program runs on a system that has nothing of what it was built
// with: in a root of its own (chroot) that holds the program, one file of CA
// certificates where one distribution keeps it, a hosts file and a password
// file, and nothing else, not even a C library. The arm64 program runs there
// under the emulator, copied into the root beside it. Only for a program
// under test that is linked statically, as root.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "e2e/against_fake.h"
#include "fake/service.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;
using e2e::Ok;
using e2e::RequestsTo;

constexpr const char* imagePath = "/v1/images/generations";
// Known only to the root's hosts file.
constexpr const char* serviceHost = "oxlen-fake.test";
constexpr const char* home = "/home/someone";

std::uint64_t littleEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
  return value;
}

// Whether a 64-bit ELF program asks for no program interpreter (the dynamic
// loader): then it needs no shared library.
bool linkedStatically(const std::string& program) {
  const std::string bytes = support::ReadFile(program);
  if (bytes.size() < 64 || !bytes.starts_with("\x7f"
                                              "ELF\x02"))
    return false;
  const std::uint64_t table = littleEndian(bytes, 0x20, 8);
  const std::uint64_t entrySize = littleEndian(bytes, 0x36, 2);
  const std::uint64_t entries = littleEndian(bytes, 0x38, 2);
  constexpr std::uint64_t interpreter = 3;  // PT_INTERP
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (littleEndian(bytes, table + i * entrySize, 4) == interpreter) return false;
  }
  return true;
}

// The name a directory of CA certificates gives one: its subject's hash.
std::string hashedName(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                          X509_free);
  if (!certificate) throw std::runtime_error("the fake's certificate does not read as PEM");
  char name[16];
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(certificate.get()));
  return name;
}

std::string programUnderTest() {
  std::string program = platform::GetEnv("OXLEN_TEST_BINARY");
  return program.empty() ? OXLEN_BINARY : program;
}

// Why the program cannot be run in an empty root here; empty when it can.
std::string whyNot() {
  if (!linkedStatically(programUnderTest())) return "the program under test needs the system's shared libraries";
  if (::geteuid() != 0) return "entering a root of its own (chroot) needs root";
  return "";
}

// A root with the program (under the emulator where there is one), a hosts
// file that names the fake and a password file with a home for this user.
class EmptyRoot {
 public:
  EmptyRoot() {
    fs::copy_file(programUnderTest(), dir_.Path() + "/oxlen");
    if (const std::string runner = platform::GetEnv("OXLEN_TEST_RUNNER"); !runner.empty()) {
      fs::copy_file(runner, dir_.Path() + "/emulator");
      command_.push_back("/emulator");
    }
    command_.push_back("/oxlen");
    dir_.Write("etc/hosts", std::string("127.0.0.1 ") + serviceHost + "\n");
    dir_.Write("etc/passwd", "someone:x:" + std::to_string(::geteuid()) + ":" + std::to_string(::getegid()) +
                                 "::" + home + ":/bin/sh\n");
    fs::create_directories(dir_.Path() + home);
  }

  const std::string& Path() const { return dir_.Path(); }
  std::string Write(const std::string& name, const std::string& content) const { return dir_.Write(name, content); }

  // The program run in the root with args, HOME at the home directory (or
  // unset) and no trusted roots named by the environment.
  support::RunResult Run(const std::vector<std::string>& args, bool withHome = true) const {
    support::RunOptions options;
    options.Program = chroot();
    options.Env["HOME"] = withHome ? std::optional<std::string>(home) : std::nullopt;
    options.Env["SSL_CERT_FILE"] = std::nullopt;
    options.Env["SSL_CERT_DIR"] = std::nullopt;
    std::vector<std::string> all = {dir_.Path()};
    all.insert(all.end(), command_.begin(), command_.end());
    all.insert(all.end(), args.begin(), args.end());
    return support::Run(all, options);
  }

 private:
  static std::string chroot() {
    try {
      return platform::FindProgram("chroot");
    } catch (const std::system_error&) {
      return "/usr/sbin/chroot";
    }
  }

  support::TempDir dir_;
  std::vector<std::string> command_;
};

fake::Options namedService() {
  fake::Options options;
  options.TLS = true;
  options.TLSNames = std::string("DNS:") + serviceHost;
  return options;
}

std::vector<std::string> generate(const fake::Service& service) {
  return {"--base-url", "https://" + std::string(serviceHost) + ":" + std::to_string(service.Port()),
          "--api-key",  "k",
          "image",      "generate",
          "--prompt",   "p"};
}

// Each place a distribution keeps its trusted roots, alone in the root.
TEST(EmptyRoot, RunsWithTheTrustedRootsOfEachLayout) {
  if (const std::string why = whyNot(); !why.empty()) GTEST_SKIP() << why;
  struct Layout {
    const char* Path;  // the file, or the directory (hashed names)
    bool Directory;
  };
  const Layout layouts[] = {
      {"/etc/ssl/certs/ca-certificates.crt", false},
      {"/etc/pki/tls/certs/ca-bundle.crt", false},
      {"/etc/ssl/ca-bundle.pem", false},
      {"/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", false},
      {"/etc/ssl/cert.pem", false},
      {"/etc/ssl/certs", true},
  };
  fake::Service service(namedService());
  service.Script("POST", imagePath, {Ok(R"({"data":[{"url":"https://cdn.example/1.png"}]})")});
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.Path);
    const EmptyRoot root;
    const std::string pem = service.CertificatePEM();
    root.Write(std::string(layout.Path).substr(1) + (layout.Directory ? "/" + hashedName(pem) : ""), pem);

    const support::RunResult version = root.Run({"--version"});
    EXPECT_EQ(version.Exit, 0) << version.Err;
    EXPECT_EQ(version.Out, "oxlen version " OXLEN_VERSION "\n");

    root.Write("photo.png", "\x89PNG");
    const support::RunResult dry =
        root.Run({"--dry-run", "image", "generate", "--prompt", "p", "--image", "/photo.png"});
    EXPECT_EQ(dry.Exit, 0) << dry.Err;
    EXPECT_NE(dry.Out.find("\"data:image/png;base64,iVBORw==\""), std::string::npos) << dry.Out;

    const std::size_t before = RequestsTo(service, imagePath).size();
    const support::RunResult sent = root.Run(generate(service));
    EXPECT_EQ(sent.Exit, 0) << sent.Err;
    EXPECT_EQ(sent.Out, "https://cdn.example/1.png\n");
    EXPECT_EQ(RequestsTo(service, imagePath).size(), before + 1);

    // The home from the password file.
    const support::RunResult set = root.Run({"key", "set", "sk-empty-root"}, false);
    EXPECT_EQ(set.Exit, 0) << set.Err;
    EXPECT_EQ(support::ReadFile(root.Path() + home + "/.config/oxlen/config.yml"), "api_key: \"sk-empty-root\"\n");
    const support::RunResult status = root.Run({"key", "status"}, false);
    EXPECT_EQ(status.Exit, 0) << status.Err;
    EXPECT_EQ(status.Out, "{\n  \"ok\": true,\n  \"source\": \"saved\",\n  \"status\": \"configured\"\n}\n");
  }
}

// With no trusted roots anywhere, HTTPS fails before anything is sent and
// says how to name some; plain HTTP is not affected.
TEST(EmptyRoot, WithoutTrustedRootsHTTPSFailsNamingSSLCertFile) {
  if (const std::string why = whyNot(); !why.empty()) GTEST_SKIP() << why;
  const EmptyRoot root;
  fake::Service service(namedService());
  const support::RunResult r = root.Run(generate(service));
  EXPECT_EQ(r.Exit, 4) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("TLS certificate verification failed: no trusted CA certificates found"), std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("set SSL_CERT_FILE"), std::string::npos) << r.Err;
  EXPECT_EQ(service.Connections(), 0);

  fake::Service plain;
  plain.Script("POST", imagePath, {Ok(R"({"data":[{"url":"https://cdn.example/1.png"}]})")});
  const support::RunResult http =
      root.Run({"--base-url", plain.BaseURL(), "--api-key", "k", "image", "generate", "--prompt", "p"});
  EXPECT_EQ(http.Exit, 0) << http.Err;
}

// A system whose name service configuration names lookup modules (made for
// its own C library, which the program does not use): the program still
// finds the host in the hosts file and the home in the password file.
TEST(EmptyRoot, LooksNamesUpInTheFilesWhateverTheNameServiceConfigurationSays) {
  if (const std::string why = whyNot(); !why.empty()) GTEST_SKIP() << why;
  const EmptyRoot root;
  root.Write("etc/nsswitch.conf", "passwd: systemd\nhosts: resolve [!UNAVAIL=return] dns\n");
  fake::Service service(namedService());
  service.Script("POST", imagePath, {Ok(R"({"data":[{"url":"https://cdn.example/1.png"}]})")});
  root.Write("etc/ssl/certs/ca-certificates.crt", service.CertificatePEM());

  const support::RunResult sent = root.Run(generate(service));
  EXPECT_EQ(sent.Exit, 0) << sent.Err;
  EXPECT_EQ(sent.Out, "https://cdn.example/1.png\n");
  const support::RunResult set = root.Run({"key", "set", "sk-empty-root"}, false);
  EXPECT_EQ(set.Exit, 0) << set.Err;
  EXPECT_TRUE(fs::is_regular_file(root.Path() + home + "/.config/oxlen/config.yml"));
}

}  // namespace
