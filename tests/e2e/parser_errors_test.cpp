// Command lines the parser rejects: one internal-error envelope on stderr,
// exit code 1, nothing on stdout.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/command_line.h"
#include "support/run_binary.h"

namespace {

struct ParserCase {
  std::vector<std::string> Args;
  // The envelope's message as it appears inside the JSON string.
  std::string JSONMessage;
};

std::string envelope(const std::string& jsonMessage) {
  return R"({"ok":false,"error":{"type":"internal","subtype":"unknown","message":")" + jsonMessage + "\"}}\n";
}

TEST(ParserErrors, EachFailureIsOneEnvelopeWithExitOne) {
  const std::vector<ParserCase> cases = {
      // Unknown commands under the root, with and without suggestions.
      {{"vidoe"}, R"(unknown command \"vidoe\" for \"oxlen\"\n\nDid you mean this?\n\tvideo\n)"},
      {{"VIDEO"}, R"(unknown command \"VIDEO\" for \"oxlen\"\n\nDid you mean this?\n\tvideo\n)"},
      {{"veo"}, R"(unknown command \"veo\" for \"oxlen\"\n\nDid you mean this?\n\tkey\n\tvideo\n)"},
      {{"sch"}, R"(unknown command \"sch\" for \"oxlen\"\n\nDid you mean this?\n\tschema\n)"},
      {{"zzzzzzzz"}, R"(unknown command \"zzzzzzzz\" for \"oxlen\")"},
      // help is never suggested.
      {{"hepl"}, R"(unknown command \"hepl\" for \"oxlen\")"},
      {{"--dry-run", "nosuch", "video"}, R"(unknown command \"nosuch\" for \"oxlen\")"},
      {{"a\tb"}, R"(unknown command \"a\\tb\" for \"oxlen\")"},
      // Argument counts.
      {{"key", "set"}, "accepts 1 arg(s), received 0"},
      {{"key", "set", "a", "b"}, "accepts 1 arg(s), received 2"},
      {{"schema"}, "accepts 1 arg(s), received 0"},
      {{"schema", "a", "b"}, "accepts 1 arg(s), received 2"},
      {{"video", "status"}, "accepts 1 arg(s), received 0"},
      {{"video", "status", "a", "b"}, "accepts 1 arg(s), received 2"},
      {{"__complete"}, "requires at least 1 arg(s), only received 0"},
      {{"completion", "bash", "extra"}, R"(unknown command \"extra\" for \"oxlen completion bash\")"},
      // Unknown options.
      {{"image", "--version"}, "unknown flag: --version"},
      {{"image", "generate", "--nosuch=1"}, "unknown flag: --nosuch"},
      {{"doctor", "-x"}, R"(unknown shorthand flag: 'x' in -x)"},
      {{"doctor", "-hx"}, R"(unknown shorthand flag: 'x' in -x)"},
      {{"video", "status", "id", "-v"}, R"(unknown shorthand flag: 'v' in -v)"},
      // Missing values and malformed words.
      {{"image", "generate", "--prompt"}, "flag needs an argument: --prompt"},
      {{"--api-key"}, "flag needs an argument: --api-key"},
      {{"---prompt"}, "bad flag syntax: ---prompt"},
      {{"image", "generate", "--=x"}, "bad flag syntax: --=x"},
      // Values the readers reject.
      {{"video", "generate", "--width", "abc"},
       R"(invalid argument \"abc\" for \"--width\" flag: strconv.ParseInt: parsing \"abc\": invalid syntax)"},
      {{"video", "generate", "--height=99999999999999999999"},
       R"(invalid argument \"99999999999999999999\" for \"--height\" flag: strconv.ParseInt: parsing \"99999999999999999999\": value out of range)"},
      {{"video", "generate", "--num-frames", "1__0"},
       R"(invalid argument \"1__0\" for \"--num-frames\" flag: strconv.ParseInt: parsing \"1__0\": invalid syntax)"},
      {{"video", "generate", "--timeout", ""},
       R"(invalid argument \"\" for \"--timeout\" flag: strconv.ParseInt: parsing \"\": invalid syntax)"},
      {{"--dry-run=maybe"},
       R"(invalid argument \"maybe\" for \"--dry-run\" flag: strconv.ParseBool: parsing \"maybe\": invalid syntax)"},
      {{"--help=yes"},
       R"(invalid argument \"yes\" for \"-h, --help\" flag: strconv.ParseBool: parsing \"yes\": invalid syntax)"},
      // Characters that need escaping inside the quoted value and in JSON.
      {{"video", "generate", "--width", "<\"\x01\xff>"},
       R"(invalid argument \"\u003c\\\"\\x01\\xff\u003e\" for \"--width\" flag: strconv.ParseInt: parsing \"\u003c\\\"\\x01\\xff\u003e\": invalid syntax)"},
  };
  for (const ParserCase& c : cases) {
    SCOPED_TRACE(support::CommandLine(c.Args));
    std::string expected = c.JSONMessage;
    // Windows arguments are UTF-16: a byte that is not UTF-8 arrives as U+FFFD.
    if (support::UnderRunner()) {
      for (std::size_t at; (at = expected.find(R"(\\xff)")) != std::string::npos;)
        expected.replace(at, 5, "\xEF\xBF\xBD");
    }
    const support::RunResult r = support::Run(c.Args);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, envelope(expected));
  }
}

// Values given in every accepted syntax reach the command, as the dry-run
// document shows.
TEST(ParserAcceptance, ValuesReachTheCommandThroughEverySyntax) {
  {
    const support::RunResult r =
        support::Run({"video", "generate", "--dry-run", "--prompt", "p", "--width", "0x480", "--height=0o1_4",
                      "--num-frames", "0b1111_001", "--frame-rate", "030", "--timeout", "-5"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const nlohmann::json body = nlohmann::json::parse(r.Out)["request"]["body"];
    EXPECT_EQ(body["width"], 1152);
    EXPECT_EQ(body["height"], 12);
    EXPECT_EQ(body["num_frames"], 121);
    EXPECT_EQ(body["frame_rate"], 24);
  }
  {
    // "false" after a switch is a positional word (ignored here); the switch stays on.
    // Root options work after the command words; the last text value wins;
    // each --image adds one whole value.
    const support::RunResult r =
        support::Run({"image", "--base-url", "http://x", "generate", "--dry-run", "false", "--prompt", "a",
                      "--prompt=b", "--image", "https://e/a,b", "--image=https://e/c", "--", "--not-an-option"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const nlohmann::json doc = nlohmann::json::parse(r.Out);
    EXPECT_EQ(doc["request"]["url"], "http://x/v1/images/generations");
    EXPECT_EQ(doc["request"]["body"]["prompt"], "b");
    EXPECT_EQ(doc["request"]["body"]["extra_body"]["image"], nlohmann::json({"https://e/a,b", "https://e/c"}));
  }
  {
    // Turned off with "=false", the request is real and needs a key.
    const support::RunResult r = support::Run({"image", "generate", "--prompt", "p", "--dry-run=false"});
    EXPECT_EQ(r.Exit, 3);
    EXPECT_EQ(r.Out, "");
  }
}

}  // namespace
