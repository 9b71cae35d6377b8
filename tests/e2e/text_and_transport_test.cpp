// What differs most between systems, through the built program: text that is
// not ASCII in arguments and file names, line endings, HTTPS with a CA file,
// and key clear where no keychain tool exists. The same cases run against the
// Windows build under Wine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/against_fake.h"
#include "fake/service.h"
#include "support/run_binary.h"

namespace {

using e2e::Against;
using e2e::Ok;
using e2e::RequestsTo;

constexpr const char* imagePath = "/v1/images/generations";
const std::string prompt = "caf\xC3\xA9 \xE6\xBC\xA2";  // "café 漢"

TEST(TextAndTransport, PromptAndFileNameBeyondASCIIReachTheRequestIntact) {
  support::TempDir dir;
  const std::string photo = dir.Write("ph\xC3\xB6to-\xE6\xBC\xA2.png", "PNG!");  // "phöto-漢.png"
  const std::string dataURI = "data:image/png;base64,UE5HIQ==";

  const support::RunResult dry = support::Run({"--dry-run", "image", "generate", "--prompt", prompt, "--image", photo});
  ASSERT_EQ(dry.Exit, 0) << dry.Err;
  const nlohmann::json document = nlohmann::json::parse(dry.Out);
  EXPECT_EQ(document["request"]["body"]["prompt"], prompt);
  EXPECT_EQ(document["request"]["body"]["extra_body"]["image"], nlohmann::json({dataURI}));

  fake::Service service;
  service.Script("POST", imagePath, {Ok(R"({"data":[{"url":"https://cdn.example/\u00e9.png"}]})")});
  const support::RunResult sent =
      support::Run(Against(service, {"image", "generate", "--prompt", prompt, "--image", photo}));
  ASSERT_EQ(sent.Exit, 0) << sent.Err;
  EXPECT_EQ(sent.Out, "https://cdn.example/\xC3\xA9.png\n");
  const std::vector<fake::Request> requests = RequestsTo(service, imagePath);
  ASSERT_EQ(requests.size(), 1u);
  const nlohmann::json body = nlohmann::json::parse(requests[0].Body);
  EXPECT_EQ(body["prompt"], prompt);
  EXPECT_EQ(body["extra_body"]["image"], nlohmann::json({dataURI}));
}

TEST(TextAndTransport, NoOutputHasACarriageReturn) {
  support::TempDir dir;
  fake::Service service;
  service.Script("POST", imagePath, {Ok(R"({"data":[{"url":"https://cdn.example/1.png"}]})")});
  const std::vector<std::vector<std::string>> commands = {
      {"--version"},
      {"--help"},
      {"image", "generate", "--help"},
      {"--dry-run", "image", "generate", "--prompt", "p"},
      {"key", "status"},
      {"doctor", "--offline"},
      {"completion", "powershell"},
      {"video", "generate", "--width", "abc"},
      {"image", "generate", "--prompt", "p", "--image", dir.Path() + "/missing.png"},
      Against(service, {"image", "generate", "--prompt", "p"}),
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(testing::PrintToString(command));
    const support::RunResult r = support::Run(command);
    EXPECT_FALSE(r.Out.empty() && r.Err.empty());
    EXPECT_EQ(r.Out.find('\r'), std::string::npos);
    EXPECT_EQ(r.Err.find('\r'), std::string::npos);
  }
}

// A word for the shell, in single quotes.
std::string shellQuoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The text a terminal shows, without its control sequences (ESC [ ... final
// byte) and carriage returns.
std::string shownText(const std::string& terminal) {
  std::string out;
  for (std::size_t i = 0; i < terminal.size(); ++i) {
    if (terminal[i] == '\x1b' && i + 1 < terminal.size() && terminal[i + 1] == '[') {
      i += 2;
      while (i < terminal.size() && (terminal[i] < 0x40 || terminal[i] > 0x7e)) ++i;
    } else if (terminal[i] != '\r') {
      out += terminal[i];
    }
  }
  return out;
}

// On a console, text beyond ASCII shows as the characters it holds, on both
// streams, as a pipe receives it. The program runs on a terminal of its own
// (script), wide enough that no line wraps: Wine shows a Windows console
// there, in a code page of its own, and writes its characters in UTF-8.
TEST(TextAndTransport, TextBeyondASCIIShowsOnAConsoleAsThroughAPipe) {
  const std::string text = "h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC";  // "héllo 日本"
  const std::vector<std::vector<std::string>> commands = {
      {"--dry-run", "image", "generate", "--prompt", text},              // standard output
      {"image", "generate", "--prompt", "p", "--image", text + ".png"},  // the envelope on standard error
  };
  const support::Env env = {{"LC_ALL", "C.UTF-8"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(testing::PrintToString(command));
    const support::RunResult piped = support::Run(command, env);
    std::string line = "stty cols 4000 rows 50 -onlcr; exec";
    for (const std::string& word : support::ProgramCommand(command)) line += " " + shellQuoted(word);
    support::RunOptions terminal;
    terminal.Program = "script";
    terminal.Env = env;
    const support::RunResult shown = support::Run({"-qec", line, "/dev/null"}, terminal);
    EXPECT_EQ(shown.Exit, piped.Exit);
    EXPECT_NE((piped.Out + piped.Err).find(text), std::string::npos) << piped.Out << piped.Err;
    EXPECT_EQ(shownText(shown.Out), piped.Out + piped.Err);
  }
}

// Started from the file manager (a parent named explorer.exe), the program
// explains itself in lines that end in a line feed alone, and stops.
TEST(TextAndTransport, TheFileManagerNoticeEndsLinesWithALineFeedOnly) {
  if (!support::UnderLauncher()) {
    GTEST_SKIP() << "only a Windows parent named explorer.exe gets the notice (the launcher under Wine)";
  }
  support::RunOptions options;
  options.ParentName = "explorer.exe";
  const support::RunResult r = support::Run({"--help"}, options);
  EXPECT_EQ(r.Exit, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n");
  EXPECT_EQ(r.Err.size(), 78u);
}

// The fake's certificate names localhost as well as 127.0.0.1.
class HTTPS : public ::testing::Test {
 protected:
  static fake::Options tls() {
    fake::Options options;
    options.TLS = true;
    return options;
  }
  support::TempDir dir_;
  fake::Service service_{tls()};
  std::vector<std::string> args_ = {"--base-url", "https://localhost:" + std::to_string(service_.Port()),
                                    "--api-key",  "k",
                                    "image",      "generate",
                                    "--prompt",   "p"};
  void SetUp() override {
    service_.Script("POST", imagePath, {Ok(R"({"data":[{"url":"https://cdn.example/1.png"}]})")});
  }
};

TEST_F(HTTPS, TrustsTheCAFileFromTheEnvironment) {
  const std::string caFile = dir_.Write("ca.pem", service_.CertificatePEM());
  const support::RunResult r = support::Run(args_, {{"SSL_CERT_FILE", caFile}, {"SSL_CERT_DIR", dir_.Path()}});
  EXPECT_EQ(r.Exit, 0) << r.Err;
  EXPECT_EQ(r.Out, "https://cdn.example/1.png\n");
  EXPECT_EQ(RequestsTo(service_, imagePath).size(), 1u);
}

TEST_F(HTTPS, RefusesACertificateNoTrustedRootVouchesFor) {
  const support::RunResult r =
      support::Run(args_, {{"SSL_CERT_FILE", dir_.Write("none.pem", "")}, {"SSL_CERT_DIR", dir_.Path()}});
  EXPECT_EQ(r.Exit, 4) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_TRUE(RequestsTo(service_, imagePath).empty());
}

TEST_F(HTTPS, TheSystemsOwnRootsDoNotVouchForTheFake) {
  if (support::UnderRunner()) {
    GTEST_SKIP() << "Wine accepts a certificate no trusted root vouches for when no CA file is given";
  }
  const support::RunResult r = support::Run(args_, {{"SSL_CERT_FILE", std::nullopt}, {"SSL_CERT_DIR", std::nullopt}});
  EXPECT_EQ(r.Exit, 4) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_TRUE(RequestsTo(service_, imagePath).empty());
}

// An address in any of its spellings, against certificates the CA file
// vouches for: one that names it as an IP address, one that names it only as
// a DNS name, one that names another address, and the right one made for
// clients only. Only the first gets the request (and the key), and it goes to
// the canonical address, checked against the IP address names: a spelling
// the checks skipped would let the address as a DNS name through.
struct Spelling {
  std::string Name;  // for the test's name
  std::string Host;  // as written in the base URL
  bool IPv6;
};

void PrintTo(const Spelling& spelling, std::ostream* out) { *out << spelling.Host; }

class HTTPSByAddress : public ::testing::TestWithParam<Spelling> {};

TEST_P(HTTPSByAddress, OnlyACertificateForTheAddressItselfGetsTheKey) {
  const Spelling& spelling = GetParam();
  const std::string address = spelling.IPv6 ? "::1" : "127.0.0.1";
  struct Certificate {
    std::string Names;
    std::string Usage;
    bool Accepted;
  };
  const Certificate certificates[] = {
      {"IP:" + address, "serverAuth", true},
      {"DNS:" + address, "serverAuth", false},
      {spelling.IPv6 ? "IP:::2" : "IP:127.0.0.2", "serverAuth", false},
      {"IP:" + address, "clientAuth", false},
  };
  for (const Certificate& certificate : certificates) {
    SCOPED_TRACE(certificate.Names + " " + certificate.Usage);
    fake::Options options;
    options.TLS = true;
    options.TLSNames = certificate.Names;
    options.TLSUsage = certificate.Usage;
    options.IPv6 = spelling.IPv6;
    fake::Service service(options);
    service.Script("POST", imagePath, {Ok(R"({"data":[{"url":"https://cdn.example/1.png"}]})")});
    support::TempDir dir;
    const std::string port = std::to_string(service.Port());
    const support::RunResult r = support::Run(
        {"--base-url", "https://" + spelling.Host + ":" + port, "--api-key", "k", "image", "generate", "--prompt", "p"},
        {{"SSL_CERT_FILE", dir.Write("ca.pem", service.CertificatePEM())}});
    const std::vector<fake::Request> requests = RequestsTo(service, imagePath);
    if (certificate.Accepted) {
      EXPECT_EQ(r.Exit, 0) << r.Err;
      EXPECT_EQ(r.Out, "https://cdn.example/1.png\n");
      EXPECT_EQ(requests.size(), 1u);
      if (!requests.empty()) {
        EXPECT_EQ(requests[0].Header("Host"), (spelling.IPv6 ? "[::1]:" : "127.0.0.1:") + port);
      }
    } else {
      EXPECT_EQ(r.Exit, 4) << r.Err;
      EXPECT_EQ(r.Out, "");
      EXPECT_NE(r.Err.find("TLS certificate verification failed"), std::string::npos) << r.Err;
      EXPECT_TRUE(service.Requests().empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, HTTPSByAddress,
    ::testing::Values(Spelling{"Dotted", "127.0.0.1", false}, Spelling{"TwoParts", "127.1", false},
                      Spelling{"OneNumber", "2130706433", false}, Spelling{"Hexadecimal", "0x7f000001", false},
                      Spelling{"Octal", "0177.0.0.1", false}, Spelling{"LeadingZero", "127.0.0.01", false},
                      Spelling{"IPv6", "[::1]", true}, Spelling{"IPv6WithZone", "[::1%251]", true}),
    [](const ::testing::TestParamInfo<Spelling>& param) { return param.param.Name; });

// Trusting a different certificate for the right address is no trust at all.
TEST(HTTPSByAddressTrust, ACertificateOfAnotherServerIsNotTrusted) {
  fake::Options options;
  options.TLS = true;
  fake::Service service(options);
  fake::Service other(options);
  support::TempDir dir;
  const support::RunResult r =
      support::Run({"--base-url", service.BaseURL(), "--api-key", "k", "image", "generate", "--prompt", "p"},
                   {{"SSL_CERT_FILE", dir.Write("other.pem", other.CertificatePEM())}});
  EXPECT_EQ(r.Exit, 4) << r.Err;
  EXPECT_TRUE(service.Requests().empty());
}

// Where the system has no keychain tool (Windows, most Linux machines), key
// clear still removes the saved file and succeeds.
TEST(TextAndTransport, KeyClearNeedsNoKeychainTool) {
  support::TempDir config;
  config.Write("config.yml", "api_key: \"saved\"\n");
  const support::Env env = {{"OXLEN_CONFIG_DIR", config.Path()}, {"PATH", config.Path()}};
  const support::RunResult r = support::Run({"key", "clear"}, env);
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "Saved Oxlen API key cleared\n");
  EXPECT_EQ(support::Run({"key", "status"}, env).Out,
            "{\n  \"ok\": true,\n  \"source\": \"none\",\n  \"status\": \"missing\"\n}\n");
}

}  // namespace
