// How the PowerShell completion script passes the words of the command line
// to the program under Windows PowerShell (5.1) and PowerShell before 7.3,
// which join a program's arguments into one command line without escaping
// them. There is no PowerShell here: the script's own replacements are
// applied to each word, the result joined as those versions join it, and the
// line split as every program here splits its command line.
#include <windows.h>
#include <gtest/gtest.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/completion_powershell.h"
#include "platform/handle_windows.h"
#include "platform/wide_text_windows.h"

namespace {

// The -replace steps of the script's quoting of a word, in order: pattern and
// replacement, as single-quoted PowerShell strings hold them.
std::vector<std::pair<std::string, std::string>> quotingSteps(const std::string& script) {
  const std::size_t start = script.find("ForEach-Object {");
  const std::size_t end = script.find('}', start);
  EXPECT_NE(start, std::string::npos) << script;
  const std::string body = script.substr(start, end - start);
  std::vector<std::pair<std::string, std::string>> steps;
  const std::regex replace(R"(-replace '([^']*)', '([^']*)')");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), replace); it != std::sregex_iterator(); ++it) {
    steps.emplace_back((*it)[1], (*it)[2]);
  }
  EXPECT_NE(body.find(R"('"' + ($_)"), std::string::npos) << body;
  return steps;
}

// A .NET pattern as ECMAScript reads it. They differ at the end: .NET's $
// also matches before a final line feed, its \z only at the very end. The
// script's patterns hold no character classes, where $ would be literal.
std::string asECMAScript(const std::string& pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      out += pattern[i + 1] == 'z' ? std::string("$") : pattern.substr(i, 2);
      ++i;
    } else if (pattern[i] == '$') {
      out += "(?=\\n?$)";
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// The script's quoting of one word: '"' + (replacements) + '"'. .NET and
// ECMAScript read the "$1" replacements alike.
std::string quoted(const std::string& word, const std::vector<std::pair<std::string, std::string>>& steps) {
  std::string text = word;
  for (const auto& [pattern, replacement] : steps) {
    text = std::regex_replace(text, std::regex(asECMAScript(pattern)), replacement);
  }
  return '"' + text + '"';
}

// How those PowerShell versions put an argument into the command line: in
// double quotes when it has white space outside quotes that no backslash
// escapes, else as it is; an empty one is left out.
std::string legacyJoined(const std::vector<std::string>& arguments) {
  std::string line = "oxlen.exe";
  for (const std::string& argument : arguments) {
    if (argument.empty()) continue;
    int quotes = 0;
    bool afterBackslash = false;
    bool needsQuotes = false;
    for (char c : argument) {
      if (c == '"' && !afterBackslash) {
        ++quotes;
      } else if ((c == ' ' || c == '\t') && quotes % 2 == 0) {
        needsQuotes = true;
      }
      afterBackslash = c == '\\';
    }
    line += ' ' + (needsQuotes ? '"' + argument + '"' : argument);
  }
  return line;
}

std::vector<std::string> splitByWindows(const std::string& line) {
  int count = 0;
  const platform::LocalMemory<wchar_t*> words(CommandLineToArgvW(platform::Widen(line).c_str(), &count));
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) out.push_back(platform::Narrow(words.Get()[i]));
  return out;
}

TEST(PowerShellCompletion, EveryWordReachesTheProgramAsItWasUnderOlderPowerShell) {
  const std::string script = cli::PowerShellCompletionScript(cli::Command("oxlen", "A tool"), true);
  const auto steps = quotingSteps(script);
  ASSERT_FALSE(steps.empty()) << script;

  const std::vector<std::string> words = {
      "",
      "image",
      "two words",
      "C:\\my dir\\",  // a trailing backslash inside quotes
      "C:\\dir\\",
      "\\\\server\\share\\\\",
      "\\",
      "C:\\dir\\\n",  // a backslash before a final line feed
      "two\nlines\n",
      "a\"b",
      "a\\\"b",
      "a\\\\\"b c",
      "\"",
      "\"quoted all\"",
      " ",
      "tab\there",
      "--prompt=caf\xC3\xA9 \xE6\xBC\xA2",  // "café 漢"
      "-",
      "'single'",
  };
  // Each word alone between others, so that one swallowing the next shows.
  for (const std::string& word : words) {
    SCOPED_TRACE("word: [" + word + "]");
    const std::vector<std::string> sent = {"image", word, "", "next"};
    std::vector<std::string> arguments = {"__complete"};  // the request command is written as it is
    for (const std::string& w : sent) arguments.push_back(quoted(w, steps));
    std::vector<std::string> expected = {"__complete"};
    expected.insert(expected.end(), sent.begin(), sent.end());
    EXPECT_EQ(splitByWindows(legacyJoined(arguments)), expected) << legacyJoined(arguments);
  }
}

}  // namespace
