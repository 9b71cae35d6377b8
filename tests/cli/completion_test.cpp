#include "cli/completion.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "bakery.h"
#include "cli/completion_request.h"
#include "cli/execute.h"
#include "cli/help.h"
#include "support/scoped_env.h"

namespace {

using Words = std::vector<std::string>;

// Runs the request command and returns its standard output; standard error
// is left in b.err.
std::string complete(bakery::Bakery& b, Words words, const std::string& name = "__complete") {
  words.insert(words.begin(), name);
  b.Run(words);
  return b.Out.Text();
}

// Offers loaves and flours through the completion hooks.
void addCandidates(bakery::Bakery& b) {
  b.BakeCommand->ArgCompletions = [](const cli::CompletionRequest& request) {
    cli::Completions c;
    for (const std::string loaf : {"rye", "sourdough", "spelt"}) {
      if (loaf.starts_with(request.ToComplete)) {
        c.Candidates.push_back(loaf + "\tA loaf\nsecond line");
      }
    }
    c.Directive = cli::DirectiveNoFileComp;
    return c;
  };
  b.BakeCommand->MergedOptions().Lookup("flour")->Completions = [](const cli::CompletionRequest& request) {
    return cli::Completions{{"wheat\tlight", "rye  ", "given:" + std::to_string(request.Args.size())},
                            cli::DirectiveNoFileComp | cli::DirectiveKeepOrder};
  };
}

TEST(CompletionRequest, ChildNamesWithShortTexts) {
  bakery::Bakery b;
  EXPECT_EQ(complete(b, {""}),
            "bread\tBread orders\ncake\tOrder a cake\n"
            "completion\tGenerate the autocompletion script for the specified shell\n"
            "help\tHelp about any command\n:4\n");
  EXPECT_EQ(b.Err.Text(), "Completion ended with directive: ShellCompDirectiveNoFileComp\n");
  EXPECT_EQ(complete(b, {"--store", "x", "bread", "l"}), "list\tList breads\n:4\n");
  EXPECT_EQ(complete(b, {"zzz"}), ":4\n");
  // A leaf without hooks offers nothing and lets the shell complete file names.
  EXPECT_EQ(complete(b, {"cake", ""}), ":0\n");
  EXPECT_EQ(b.Err.Text(), "Completion ended with directive: ShellCompDirectiveDefault\n");
  // After a positional word a group offers no children.
  EXPECT_EQ(complete(b, {"bread", "x", ""}), ":0\n");
}

TEST(CompletionRequest, OptionNamesWithHelpTexts) {
  bakery::Bakery b;
  // A single dash asks for long and short forms, while "--" further down gives long ones only.
  // Inherited options come before bake's own, and --version is absent because it belongs to the
  // root.
  EXPECT_EQ(complete(b, {"bread", "bake", "-"}),
            "--quiet\tSay less\n-q\tSay less\n--store\tStore name\n"
            "--count\tLoaves to bake\n--flour\tFlour kinds\n--help\thelp for bake\n-h\thelp for bake\n"
            "--temp\tOven temperature\n:4\n");
  // After "--" the partial word is positional, not an option name.
  EXPECT_EQ(complete(b, {"cake", "--", "-"}), ":0\n");
  EXPECT_EQ(complete(b, {"--v"}), "--version\tversion for bakery\n:4\n");
  // Given options are not offered again, repeatable ones are.
  EXPECT_EQ(complete(b, {"bread", "bake", "--count", "1", "--flour", "a", "--"}),
            "--quiet\tSay less\n--store\tStore name\n--flour\tFlour kinds\n--help\thelp for bake\n"
            "--temp\tOven temperature\n:4\n");
}

TEST(CompletionRequest, HooksForValuesAndPositionalWords) {
  bakery::Bakery b;
  addCandidates(b);
  // Only the first line of a candidate is written, trimmed.
  EXPECT_EQ(complete(b, {"bread", "bake", "s"}), "sourdough\tA loaf\nspelt\tA loaf\n:4\n");
  EXPECT_EQ(complete(b, {"bread", "bake", "--flour", ""}), "wheat\tlight\nrye\ngiven:0\n:36\n");
  EXPECT_EQ(b.Err.Text(),
            "Completion ended with directive: ShellCompDirectiveNoFileComp, ShellCompDirectiveKeepOrder\n");
  EXPECT_EQ(complete(b, {"bread", "bake", "rye", "--flour=w"}), "wheat\tlight\nrye\ngiven:1\n:36\n");
  // A switch takes no separate value: the word after it is positional.
  EXPECT_EQ(complete(b, {"bread", "bake", "-q", "r"}), "rye\tA loaf\n:4\n");
}

TEST(CompletionRequest, DescriptionsCanBeTurnedOff) {
  bakery::Bakery b;
  EXPECT_EQ(complete(b, {"ca"}, "__completeNoDesc"), "cake\n:4\n");
  // The plain request name is used here, so the variable alone must drop the description.
  for (const char* off : {"0", "f", "F", "false", "False", "FALSE"}) {
    ScopedEnv descriptions("BAKERY_COMPLETION_DESCRIPTIONS", off);
    EXPECT_EQ(complete(b, {"ca"}), "cake\n:4\n") << off;
  }
  // An empty or unreadable value leaves descriptions on; it does not count as false.
  for (const char* on : {"1", "true", "", "nonsense"}) {
    ScopedEnv descriptions("BAKERY_COMPLETION_DESCRIPTIONS", on);
    EXPECT_EQ(complete(b, {"ca"}), "cake\tOrder a cake\n:4\n") << on;
  }
}

TEST(CompletionRequest, HelpAndShellCommandsAnswerWithNoFileCompletion) {
  bakery::Bakery b;
  // The words after help are followed as a command path, so the children of bread are offered. An
  // unknown topic gives no candidates but still rules out file names.
  EXPECT_EQ(complete(b, {"help", "bread", ""}), "bake\tBake a loaf\nlist\tList breads\n:4\n");
  EXPECT_EQ(complete(b, {"help", "nosuch", ""}), ":4\n");
  EXPECT_EQ(complete(b, {"completion", "zsh", ""}), ":4\n");
  EXPECT_EQ(complete(b, {"bread", "--help", ""}), ":4\n");
}

TEST(CompletionRequest, ProblemsGiveTheDefaultDirectiveAndOnlyTheDirectiveLineOnStderr) {
  bakery::Bakery b;
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"nosuch", "x", ""}, {"bread", "bake", "--count", "x", ""}, {"cake", "--nope="}}) {
    b.Err.Clear();
    EXPECT_EQ(complete(b, words), ":0\n");
    EXPECT_EQ(b.Err.Text(), "Completion ended with directive: ShellCompDirectiveDefault\n");
  }
}

TEST(CompletionRequest, SingleCandidateEndingInEqualsKeepsTheCursor) {
  cli::Command root("tool", "A tool");
  std::string value;
  root.PersistentOptions().Text(&value, "set", "", "key=");
  auto leaf = std::make_unique<cli::Command>("leaf", "Leaf");
  leaf->Run = [](const cli::Invocation&) {};
  root.Add(std::move(leaf));
  const cli::Completions found = cli::CollectCompletions(root, {"leaf", "--s"});
  EXPECT_EQ(found.Candidates, Words{"--set\tkey="});
  EXPECT_EQ(found.Directive, cli::DirectiveNoSpace);
}

TEST(CompletionRequest, DirectiveNames) {
  EXPECT_EQ(cli::DirectiveNames(0), "ShellCompDirectiveDefault");
  // 63 is 1+2+4+8+16+32, all six known bits, named from the lowest up. 64 is the first bit outside
  // them and gives the error text instead.
  EXPECT_EQ(cli::DirectiveNames(63),
            "ShellCompDirectiveError, ShellCompDirectiveNoSpace, ShellCompDirectiveNoFileComp, "
            "ShellCompDirectiveFilterFileExt, ShellCompDirectiveFilterDirs, ShellCompDirectiveKeepOrder");
  EXPECT_EQ(cli::DirectiveNames(64), "ERROR: unexpected ShellCompDirective value: 64");
}

TEST(CompletionRequest, TheRequestCommandIsRegisteredOnceAndStaysOutOfSight) {
  bakery::Bakery b;
  b.Run({"cake"});
  cli::Command* request = b.Root->FindChild(cli::CompletionRequestName);
  ASSERT_NE(request, nullptr);
  EXPECT_TRUE(request->Hidden);
  complete(b, {""});
  EXPECT_EQ(b.Root->FindChild(cli::CompletionRequestName), request);
  // Never listed, offered, suggested or shown as a help topic.
  EXPECT_EQ(complete(b, {"__"}), ":4\n");
  EXPECT_EQ(complete(b, {"help", "__"}), ":4\n");
  b.Run({"--help"});
  EXPECT_EQ(b.Out.Text().find("__complete"), std::string::npos);
  for (const std::string name : {"__complete", "__completeNoDesc"}) {
    b.Run({"help", name});
    EXPECT_EQ(b.Out.Text(), "");
    EXPECT_EQ(b.Err.Text(), "Unknown help topic [`" + name + "`]\n" + cli::UsageBlock(*b.Root));
  }
}

// A root without children takes its words as arguments; no request command
// stands in their way.
TEST(CompletionRequest, ARootWithoutChildrenGetsNoRequestCommand) {
  cli::Command root("tool", "A tool");
  std::vector<std::string> seen;
  root.Args = cli::ArgRule::Any();
  root.Run = [&](const cli::Invocation& invocation) { seen = invocation.Args; };
  cli::MemoryStream out;
  cli::MemoryStream err;
  cli::Execute(root, {"__complete", "x"}, cli::Output(out, err));
  EXPECT_EQ(seen, (Words{"__complete", "x"}));
  EXPECT_TRUE(root.Children().empty());
}

}  // namespace
