// The completion scripts as text: filled in for any program name, including
// one that shell function names cannot hold as it is, and still read without
// a syntax error by each installed shell. How they behave in the shells is
// tested end to end against the built program.
#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "cli/command.h"
#include "cli/completion_bash.h"
#include "cli/completion_candidates.h"
#include "cli/completion_fish.h"
#include "cli/completion_powershell.h"
#include "cli/completion_zsh.h"
#include "platform/process.h"

namespace {

struct ShellScript {
  const char* Shell;
  std::string (*Generate)(const cli::Command&, bool);
  std::vector<std::string> SyntaxCheck;  // arguments that read the script from standard input without running it
  std::string Registration;              // how the script ties itself to "my-tool"
};

const std::vector<ShellScript> scripts = {
    {"bash", cli::BashCompletionScript, {"-n"}, "complete -F __my_tool_complete my-tool\n"},
    {"zsh", cli::ZshCompletionScript, {"-n"}, "compdef _my-tool my-tool\n"},
    {"fish", cli::FishCompletionScript, {"--no-execute"}, "complete -c my-tool -f -k -a '(__my_tool_candidates)'\n"},
    {"pwsh",
     cli::PowerShellCompletionScript,
     {"-NoProfile", "-Command", "-"},
     "Register-ArgumentCompleter -Native -CommandName 'my-tool' "},
};

TEST(CompletionScripts, NameTheProgramAndTheRequestCommand) {
  const cli::Command root("my-tool", "A tool");
  for (const ShellScript& s : scripts) {
    SCOPED_TRACE(s.Shell);
    const std::string described = s.Generate(root, true);
    const std::string plain = s.Generate(root, false);
    EXPECT_NE(described.find(s.Registration), std::string::npos) << described;
    EXPECT_NE(described.find(" __complete "), std::string::npos);
    EXPECT_EQ(described.find("__completeNoDesc"), std::string::npos);
    EXPECT_NE(plain.find(" __completeNoDesc "), std::string::npos);
    for (const std::string& text : {described, plain}) {
      EXPECT_EQ(text.find("@NAME@"), std::string::npos);
      EXPECT_EQ(text.find("@FUNC@"), std::string::npos);
      EXPECT_EQ(text.find("@REQUEST@"), std::string::npos);
    }
  }
}

TEST(CompletionScripts, EachInstalledShellReadsItsScript) {
  const cli::Command root("my-tool", "A tool");
  for (const ShellScript& s : scripts) {
    SCOPED_TRACE(s.Shell);
    std::string shell;
    try {
      shell = platform::FindProgram(s.Shell);
    } catch (const std::system_error&) {
      continue;  // not installed here
    }
    platform::ProcessLaunch check;
    check.Program = shell;
    check.Args = s.SyntaxCheck;
    check.Stdin = s.Generate(root, true);
    const platform::ProcessResult r = platform::RunProcess(check);
    EXPECT_TRUE(r.Succeeded()) << r.StatusText() << "\n" << r.Stderr;
    EXPECT_EQ(r.Stderr, "");
  }
}

TEST(CompletionCandidates, FixedSetsMatchThePartialWordAndRuleOutFiles) {
  cli::Command command("tool");
  const std::vector<std::string> none;
  const std::vector<std::string> one = {"given"};
  const cli::CompletionFunc values = cli::ValueCandidates({"alpha", "beta", "alpine"});
  const cli::CompletionFunc first = cli::FirstArgCandidates({"alpha", "beta"});

  cli::Completions c = values(cli::CompletionRequest{command, one, "al"});
  EXPECT_EQ(c.Candidates, (std::vector<std::string>{"alpha", "alpine"}));
  EXPECT_EQ(c.Directive, cli::DirectiveNoFileComp);
  c = values(cli::CompletionRequest{command, none, "x"});
  EXPECT_TRUE(c.Candidates.empty());
  EXPECT_EQ(c.Directive, cli::DirectiveNoFileComp);

  c = first(cli::CompletionRequest{command, none, ""});
  EXPECT_EQ(c.Candidates, (std::vector<std::string>{"alpha", "beta"}));
  // The one word is given: nothing more, and no file names either.
  c = first(cli::CompletionRequest{command, one, ""});
  EXPECT_TRUE(c.Candidates.empty());
  EXPECT_EQ(c.Directive, cli::DirectiveNoFileComp);
}

}  // namespace
