// Command lines the parser rejects: one internal-error envelope on stderr,
// exit code 1, nothing on stdout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

struct ParserCase {
  std::vector<std::string> args;
  // The envelope's message as it appears inside the JSON string.
  std::string jsonMessage;
};

std::string envelope(const std::string& jsonMessage) {
  return R"({"ok":false,"error":{"type":"internal","subtype":"unknown","message":")" + jsonMessage + "\"}}\n";
}

std::string joined(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) {
    out += (out.empty() ? "" : " ") + a;
  }
  return out;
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
    SCOPED_TRACE("oxlen " + joined(c.args));
    const support::RunResult r = support::Run(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, envelope(c.jsonMessage));
  }
}

}  // namespace
