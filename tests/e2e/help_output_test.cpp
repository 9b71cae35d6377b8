// The help pages, version line, help command and completion output of the
// built program, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/command_line.h"
#include "support/run_binary.h"

namespace {

const std::string globalFlags = R"(
Global Flags:
      --api-key string    Oxlen API key (overrides OXLEN_API_KEY and saved key)
      --base-url string   Oxlen API base URL (default: OXLEN_API_BASE_URL or https://api.oxlen.ai)
      --dry-run           Print request payload without making API calls
)";

const std::string rootCommandList = R"(Available Commands:
  completion  Generate the autocompletion script for the specified shell
  doctor      Check Oxlen CLI configuration and connectivity
  help        Help about any command
  image       Generate Oxlen images
  key         Manage the local Oxlen API key
  schema      Print machine-readable command schema
  video       Generate and inspect Oxlen videos
)";

const std::string rootPage = R"(Agent-friendly CLI for Oxlen image and video generation

Usage:
  oxlen [command]

)" + rootCommandList + R"(
Flags:
      --api-key string    Oxlen API key (overrides OXLEN_API_KEY and saved key)
      --base-url string   Oxlen API base URL (default: OXLEN_API_BASE_URL or https://api.oxlen.ai)
      --dry-run           Print request payload without making API calls
  -h, --help              help for oxlen
  -v, --version           version for oxlen

Use "oxlen [command] --help" for more information about a command.
)";

const std::string keyPage = R"(Manage the local Oxlen API key

Usage:
  oxlen key [command]

Available Commands:
  clear       Remove the saved Oxlen API key
  set         Save an Oxlen API key locally
  status      Show whether an Oxlen API key is configured

Flags:
  -h, --help   help for key
)" + globalFlags + R"(
Use "oxlen key [command] --help" for more information about a command.
)";

const std::string keySetPage = R"(Save an Oxlen API key locally

Usage:
  oxlen key set <api-key> [flags]

Flags:
  -h, --help   help for set
)" + globalFlags;

const std::string keyStatusPage = R"(Show whether an Oxlen API key is configured

Usage:
  oxlen key status [flags]

Flags:
  -h, --help   help for status
)" + globalFlags;

const std::string keyClearPage = R"(Remove the saved Oxlen API key

Usage:
  oxlen key clear [flags]

Flags:
  -h, --help   help for clear
)" + globalFlags;

const std::string imagePage = R"(Generate Oxlen images

Usage:
  oxlen image [command]

Available Commands:
  generate    Generate or edit an image and print result URL(s)

Flags:
  -h, --help   help for image
)" + globalFlags + R"(
Use "oxlen image [command] --help" for more information about a command.
)";

const std::string imageGeneratePage = R"(Generate or edit an image and print result URL(s)

Usage:
  oxlen image generate [flags]

Flags:
  -h, --help                help for generate
      --image stringArray   Optional image URL, Data URI, or local path (repeatable)
      --model string        Image model: oxlen-image-2.1-flash or oxlen-image-2.0-flash (default "oxlen-image-2.1-flash")
      --prompt string       Text prompt or image editing instruction
      --size string         Output image size (default "1024x768")
)" + globalFlags;

const std::string videoPage = R"(Generate and inspect Oxlen videos

Usage:
  oxlen video [command]

Available Commands:
  generate    Generate a video, wait for completion, and print the result URL
  status      Check video task status and print the URL when complete

Flags:
  -h, --help   help for video
)" + globalFlags + R"(
Use "oxlen video [command] --help" for more information about a command.
)";

const std::string videoGeneratePage = R"(Generate a video, wait for completion, and print the result URL

Usage:
  oxlen video generate [flags]

Flags:
      --frame-rate int      Frames per second, 1-60 (default 24)
      --height int          Video height (default 768)
  -h, --help                help for generate
      --image stringArray   Optional image URL, Data URI, or local path (repeatable)
      --mode string         Optional mode, currently supports keyframes
      --model string        Video model (default "oxlen-video-v2.0")
      --num-frames int      Frame count; must be <= 441 and match 8n + 1 (default 121)
      --poll-interval int   Seconds between status checks (default 5)
      --prompt string       Text prompt for the video
      --timeout int         Maximum seconds to wait (default 600)
      --width int           Video width (default 1152)
)" + globalFlags;

const std::string videoStatusPage = R"(Check video task status and print the URL when complete

Usage:
  oxlen video status <video_id_or_task_id> [flags]

Flags:
  -h, --help                help for status
      --model string        Video model name for video_id status lookup (default "oxlen-video-v2.0")
      --poll-interval int   Seconds between status checks (default 5)
      --timeout int         Maximum seconds to wait when --wait is set (default 600)
      --wait                Poll until the task reaches a terminal state
)" + globalFlags;

const std::string doctorPage = R"(Check Oxlen CLI configuration and connectivity

Usage:
  oxlen doctor [flags]

Flags:
  -h, --help      help for doctor
      --offline   Skip network checks
)" + globalFlags;

const std::string schemaPage = R"(Print machine-readable command schema

Usage:
  oxlen schema <command> [flags]

Flags:
  -h, --help   help for schema
)" + globalFlags;

const std::string helpPage = R"(Help provides help for any command in the application.
Simply type oxlen help [path to command] for full details.

Usage:
  oxlen help [command] [flags]

Flags:
  -h, --help   help for help
)" + globalFlags;

const std::string completionPage = R"(Generate the autocompletion script for oxlen for the specified shell.
See each sub-command's help for details on how to use the generated script.

Usage:
  oxlen completion [command]

Available Commands:
  bash        Generate the autocompletion script for bash
  fish        Generate the autocompletion script for fish
  powershell  Generate the autocompletion script for powershell
  zsh         Generate the autocompletion script for zsh

Flags:
  -h, --help   help for completion
)" + globalFlags + R"(
Use "oxlen completion [command] --help" for more information about a command.
)";

// The root's usage block as the help command shows it for an unknown topic:
// the root's help options are only added when the root itself is chosen.
const std::string rootUsageBlock = R"(Usage:
  oxlen [command]

)" + rootCommandList + R"(
Flags:
      --api-key string    Oxlen API key (overrides OXLEN_API_KEY and saved key)
      --base-url string   Oxlen API base URL (default: OXLEN_API_BASE_URL or https://api.oxlen.ai)
      --dry-run           Print request payload without making API calls

Use "oxlen [command] --help" for more information about a command.
)";

struct PageCase {
  std::vector<std::string> Args;
  const std::string* Page;
};

TEST(HelpOutput, EveryWayOfAskingPrintsTheExactPageOnStdout) {
  const std::vector<PageCase> cases = {
      {{}, &rootPage},
      {{"help"}, &rootPage},
      {{"--help"}, &rootPage},
      {{"-h"}, &rootPage},
      {{"--dry-run"}, &rootPage},
      {{"--api-key", "k"}, &rootPage},
      // Before the root is chosen, -h is unknown and takes the next word as its value.
      {{"-h", "video"}, &rootPage},
      {{"key"}, &keyPage},
      {{"key", "--help"}, &keyPage},
      {{"help", "key"}, &keyPage},
      {{"key", "nosuch"}, &keyPage},
      {{"key", "set", "--help"}, &keySetPage},
      {{"key", "set", "-h"}, &keySetPage},
      {{"help", "key", "set"}, &keySetPage},
      {{"key", "status", "--help"}, &keyStatusPage},
      {{"key", "clear", "--help"}, &keyClearPage},
      {{"image"}, &imagePage},
      {{"image", "generate", "--help"}, &imageGeneratePage},
      {{"image", "generate", "--prompt", "x", "--help"}, &imageGeneratePage},
      {{"video"}, &videoPage},
      {{"--dry-run", "video", "nosuch"}, &videoPage},
      {{"video", "generate", "--help"}, &videoGeneratePage},
      {{"video", "status", "--help"}, &videoStatusPage},
      {{"help", "video", "status"}, &videoStatusPage},
      {{"video", "--api-key", "k", "status", "a", "b", "-h"}, &videoStatusPage},
      {{"doctor", "--help"}, &doctorPage},
      {{"schema", "--help"}, &schemaPage},
      {{"help", "help"}, &helpPage},
      {{"help", "--help"}, &helpPage},
      {{"completion"}, &completionPage},
      {{"completion", "--help"}, &completionPage},
      {{"help", "completion"}, &completionPage},
      {{"completion", "nosuch"}, &completionPage},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(support::CommandLine(c.Args));
    const support::RunResult r = support::Run(c.Args);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, *c.Page);
    EXPECT_EQ(r.Err, "");
  }
}

TEST(HelpOutput, VersionLine) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"-v"}, {"--dry-run", "-v"}, {"--version=true"}}) {
    SCOPED_TRACE(support::CommandLine(args));
    const support::RunResult r = support::Run(args);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "oxlen version 0.0.1\n");
    EXPECT_EQ(r.Err, "");
  }
}

TEST(HelpOutput, HelpAndVersionTogetherShowHelp) {
  const support::RunResult r = support::Run({"-hv"});
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(r.Out, rootPage);
}

TEST(HelpOutput, UnknownHelpTopicWritesTheRootUsageBlockOnStderrAndSucceeds) {
  struct Case {
    std::vector<std::string> Args;
    std::string Heading;
  };
  const std::vector<Case> cases = {
      {{"help", "vidoe"}, "Unknown help topic [`vidoe`]\n"},
      {{"help", "nosuch", "video"}, "Unknown help topic [`nosuch` `video`]\n"},
      // A word that back quotes cannot hold is double-quoted instead.
      {{"help", "a`b"}, "Unknown help topic [\"a`b\"]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(support::CommandLine(c.Args));
    const support::RunResult r = support::Run(c.Args);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, c.Heading + rootUsageBlock);
  }
}

TEST(HelpOutput, CompletionShellPages) {
  for (const std::string shell : {"bash", "zsh", "fish", "powershell"}) {
    SCOPED_TRACE(shell);
    const support::RunResult r = support::Run({"completion", shell, "--help"});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Err, "");
    const std::string head = "Generate the autocompletion script for the " + shell + " shell.\n\n";
    EXPECT_EQ(r.Out.substr(0, head.size()), head);
    const std::string tail = "\nUsage:\n  oxlen completion " + shell +
                             " [flags]\n\nFlags:\n  -h, --help              help for " + shell +
                             "\n      --no-descriptions   disable completion descriptions\n" + globalFlags;
    ASSERT_GE(r.Out.size(), tail.size());
    EXPECT_EQ(r.Out.substr(r.Out.size() - tail.size()), tail);
  }
}

TEST(HelpOutput, CompletionScriptsGoToStdout) {
  for (const std::string shell : {"bash", "zsh", "fish", "powershell"}) {
    SCOPED_TRACE(shell);
    const support::RunResult withDescriptions = support::Run({"completion", shell});
    EXPECT_EQ(withDescriptions.Exit, 0);
    EXPECT_EQ(withDescriptions.Err, "");
    EXPECT_NE(withDescriptions.Out.find("__complete"), std::string::npos);

    const support::RunResult without = support::Run({"completion", shell, "--no-descriptions"});
    EXPECT_EQ(without.Exit, 0);
    EXPECT_NE(without.Out.find("__completeNoDesc"), std::string::npos);
  }
}

// A full disk: the script cannot be saved, and saying so is the only way to
// keep a cut-short script from being installed; help and the version stay
// courtesy output. The full disk is a device node of the test's own, made
// as the system's /dev/full is; where the test may make none, a file the
// child may not make any larger, which refuses a write as too large.
TEST(HelpOutput, OnlyACompletionScriptFailsOnAFullDisk) {
  support::TempDir dir;
  const std::string full = dir.Path() + "/full";
  const bool device = ::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
  const std::string redirect = device ? "exec \"$0\" \"$@\" >\"" + full + "\""
                                      : "ulimit -f 0 && trap '' XFSZ && exec \"$0\" \"$@\" >\"" + full + "\"";
  const std::string refusal = device ? "no space left on device" : "file too large";
  struct Case {
    std::vector<std::string> Args;
    int Exit;
  };
  const Case cases[] = {
      {{"completion", "bash"}, 1},
      {{"completion", "zsh", "--no-descriptions"}, 1},
      {{"--help"}, 0},
      {{"--version"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    support::RunOptions options;
    options.Program = "/bin/sh";
    std::vector<std::string> args = {"-c", redirect, OXLEN_BINARY};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const support::RunResult r = support::Run(args, options);
    EXPECT_EQ(r.Exit, c.Exit);
    if (c.Exit == 0) {
      EXPECT_EQ(r.Err, "");
      continue;
    }
    EXPECT_EQ(r.Err,
              R"({"ok":false,"error":{"type":"internal","subtype":"unknown","message":"write standard output: )" +
                  refusal + "\"}}\n");
  }
}

struct CompletionCase {
  std::vector<std::string> Args;
  support::Env Env;
  std::string Out;
  std::string Err;
};

TEST(HelpOutput, CompletionRequests) {
  const std::string noFiles = "Completion ended with directive: ShellCompDirectiveNoFileComp\n";
  const std::string fallback = "Completion ended with directive: ShellCompDirectiveDefault\n";
  const std::vector<CompletionCase> cases = {
      {{"__complete", "vid"}, {}, "video\tGenerate and inspect Oxlen videos\n:4\n", noFiles},
      {{"__completeNoDesc", "vid"}, {}, "video\n:4\n", noFiles},
      {{"__complete", "vid"}, {{"OXLEN_COMPLETION_DESCRIPTIONS", "false"}}, "video\n:4\n", noFiles},
      {{"__complete", "vid"},
       {{"OXLEN_COMPLETION_DESCRIPTIONS", "yes"}},
       "video\tGenerate and inspect Oxlen videos\n:4\n",
       noFiles},
      {{"__complete", ""},
       {},
       "completion\tGenerate the autocompletion script for the specified shell\n"
       "doctor\tCheck Oxlen CLI configuration and connectivity\n"
       "help\tHelp about any command\n"
       "image\tGenerate Oxlen images\n"
       "key\tManage the local Oxlen API key\n"
       "schema\tPrint machine-readable command schema\n"
       "video\tGenerate and inspect Oxlen videos\n:4\n",
       noFiles},
      {{"__complete", "x"}, {}, ":4\n", noFiles},
      {{"__complete", "completion", ""},
       {},
       "bash\tGenerate the autocompletion script for bash\n"
       "fish\tGenerate the autocompletion script for fish\n"
       "powershell\tGenerate the autocompletion script for powershell\n"
       "zsh\tGenerate the autocompletion script for zsh\n:4\n",
       noFiles},
      {{"__complete", "help", "video", "s"},
       {},
       "status\tCheck video task status and print the URL when complete\n:4\n",
       noFiles},
      {{"__complete", "completion", "bash", ""}, {}, ":4\n", noFiles},
      {{"__complete", "key", "set", ""}, {}, ":0\n", fallback},
      {{"__complete", "video", "status", "--w"},
       {},
       "--wait\tPoll until the task reaches a terminal state\n:4\n",
       noFiles},
      {{"__complete", "doctor", "-"},
       {},
       "--api-key\tOxlen API key (overrides OXLEN_API_KEY and saved key)\n"
       "--base-url\tOxlen API base URL (default: OXLEN_API_BASE_URL or https://api.oxlen.ai)\n"
       "--dry-run\tPrint request payload without making API calls\n"
       "--help\thelp for doctor\n"
       "-h\thelp for doctor\n"
       "--offline\tSkip network checks\n:4\n",
       noFiles},
      // An option already given is not offered again; a repeatable one is.
      {{"__complete", "image", "generate", "--prompt", "p", "--image", "a", "--"},
       {},
       "--api-key\tOxlen API key (overrides OXLEN_API_KEY and saved key)\n"
       "--base-url\tOxlen API base URL (default: OXLEN_API_BASE_URL or https://api.oxlen.ai)\n"
       "--dry-run\tPrint request payload without making API calls\n"
       "--help\thelp for generate\n"
       "--image\tOptional image URL, Data URI, or local path (repeatable)\n"
       "--model\tImage model: oxlen-image-2.1-flash or oxlen-image-2.0-flash\n"
       "--size\tOutput image size\n:4\n",
       noFiles},
      {{"__complete", "video", "generate", "--prompt", ""}, {}, ":0\n", fallback},
      // A problem with the typed words shows only as an empty answer.
      {{"__complete", "nosuch", ""}, {}, ":0\n", fallback},
      {{"__complete", "zz", ""}, {}, ":0\n", fallback},
  };
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(support::CommandLine(c.Args));
    const support::RunResult r = support::Run(c.Args, c.Env);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
  }
}

}  // namespace
