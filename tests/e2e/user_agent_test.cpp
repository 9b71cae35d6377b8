// The User-Agent names the system and the architecture of the program under
// test as its own executable's header gives them, so every build, native,
// cross-built for Windows or for arm64, tells the service what it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/against_fake.h"
#include "fake/service.h"
#include "platform/environment.h"
#include "support/run_binary.h"

namespace {

using e2e::Against;
using e2e::Ok;
using e2e::RequestsTo;

unsigned littleEndian(const std::string& bytes, std::size_t at, int size) {
  unsigned value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
  return value;
}

std::string architectureOf(unsigned machine, unsigned amd64, unsigned arm64) {
  if (machine == amd64) return "amd64";
  if (machine == arm64) return "arm64";
  return "machine " + std::to_string(machine);
}

// "linux/arm64", "windows/amd64", ...: from the ELF, PE or Mach-O header of the file.
std::string platformOf(const std::string& program) {
  const std::string bytes = support::ReadFile(program);
  if (bytes.starts_with("\x7f"
                        "ELF"))
    return "linux/" + architectureOf(littleEndian(bytes, 18, 2), 62, 183);
  if (bytes.starts_with("MZ")) {
    const unsigned header = littleEndian(bytes, 0x3c, 4);
    return "windows/" + architectureOf(littleEndian(bytes, header + 4, 2), 0x8664, 0xaa64);
  }
  if (bytes.starts_with("\xcf\xfa\xed\xfe")) {
    return "darwin/" + architectureOf(littleEndian(bytes, 4, 4), 0x01000007, 0x0100000c);
  }
  return "unknown format";
}

TEST(UserAgent, NamesTheSystemAndArchitectureTheProgramWasBuiltFor) {
  std::string program = platform::GetEnv("OXLEN_TEST_BINARY");
  if (program.empty()) program = OXLEN_BINARY;
  fake::Service service;
  service.Script("POST", "/v1/images/generations", {Ok(R"({"data":[{"url":"https://cdn.example/1.png"}]})")});

  const support::RunResult r = support::Run(Against(service, {"image", "generate", "--prompt", "p"}));
  EXPECT_EQ(r.Exit, 0) << r.Err;
  const std::vector<fake::Request> sent = RequestsTo(service, "/v1/images/generations");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Header("User-Agent").value_or("(none)"),
            "oxlen-cli/" OXLEN_VERSION " (" + platformOf(program) + ")");
}

}  // namespace
