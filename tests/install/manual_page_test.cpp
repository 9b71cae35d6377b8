// The manual page against the program's own help: the same version, the same
// commands, and for each the same option names, both ways.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

using Names = std::set<std::string>;

// The lines of the help section that starts with heading, up to a blank line.
std::vector<std::string> helpSection(const std::string& help, const std::string& heading) {
  std::vector<std::string> lines;
  std::istringstream in(help);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside && line.empty()) break;
    if (inside) lines.push_back(line);
    if (line == heading) inside = true;
  }
  return lines;
}

// Each command's own options (--help aside), by its path after "oxlen"; the
// root's are the global ones, listed with --help.
void walkHelp(const std::string& path, std::map<std::string, Names>& commands) {
  std::vector<std::string> args;
  std::istringstream words(path);
  for (std::string word; words >> word;) args.push_back(word);
  args.push_back("--help");
  const support::RunResult r = support::Run(args);
  ASSERT_EQ(r.Exit, 0) << path << ": " << r.Err;

  Names& options = commands[path];
  static const std::regex optionLine(R"(^ +(?:-\w, )?--([a-z][a-z0-9-]*)\b.*)");
  for (const std::string& line : helpSection(r.Out, "Flags:")) {
    std::smatch m;
    if (std::regex_match(line, m, optionLine) && (path.empty() || m[1] != "help")) options.insert(m[1]);
  }
  static const std::regex commandLine(R"(^  ([a-z][a-z0-9-]*) .*)");
  for (const std::string& line : helpSection(r.Out, "Available Commands:")) {
    std::smatch m;
    if (std::regex_match(line, m, commandLine)) walkHelp(path.empty() ? m[1].str() : path + " " + m[1].str(), commands);
  }
}

// The commands that the manual page describes, each with the option names of
// its tagged paragraphs: ".SS "oxlen video status ..."" sections, where
// "a|b|c" names several commands alike, and "GLOBAL OPTIONS" for the root.
std::map<std::string, Names> manualPage(const std::string& roff) {
  std::map<std::string, Names> commands;
  std::vector<std::string> current;
  std::istringstream in(roff);
  bool tagLine = false;
  static const std::regex option(R"(\\-\\-([a-z][a-z0-9\\-]*))");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) {
      current.clear();
      if (line == ".SH GLOBAL OPTIONS") current = {""};
      for (const std::string& name : current) commands[name];
    } else if (line.rfind(".SS \"oxlen ", 0) == 0) {
      current.clear();
      std::istringstream words(line.substr(11));
      std::string path;
      for (std::string word; words >> word;) {
        if (word.back() == '"') word.pop_back();
        if (word.find_first_not_of("abcdefghijklmnopqrstuvwxyz-|") != std::string::npos || word.empty()) break;
        if (word.find('|') == std::string::npos) {
          path += (path.empty() ? "" : " ") + word;
          continue;
        }
        std::istringstream alternatives(word);
        for (std::string one; std::getline(alternatives, one, '|');) current.push_back(path + " " + one);
        path.clear();
        break;
      }
      if (!path.empty()) current.push_back(path);
      for (const std::string& name : current) commands[name];
    } else if (line == ".TP") {
      tagLine = true;
      continue;
    } else if (tagLine) {
      std::smatch m;
      if (std::regex_search(line, m, option)) {
        std::string name = std::regex_replace(m[1].str(), std::regex(R"(\\-)"), "-");
        for (const std::string& command : current) commands[command].insert(name);
      }
    }
    tagLine = false;
  }
  return commands;
}

TEST(ManualPage, DescribesTheVersionCommandsAndOptionsThatTheHelpLists) {
  std::map<std::string, Names> help;
  walkHelp("", help);
  // Commands that only group others have no options of their own, and no section.
  std::map<std::string, Names> expected;
  for (const auto& [path, options] : help) {
    // The map is sorted: a group's commands follow it.
    const auto next = help.lower_bound(path + " ");
    const bool group = !path.empty() && next != help.end() && next->first.rfind(path + " ", 0) == 0;
    if (!group || path.empty())
      expected[path] = options;
    else
      EXPECT_TRUE(options.empty()) << path;
  }
  const std::string roff = support::ReadFile(OXLEN_SOURCE_DIR "/doc/oxlen.1");
  EXPECT_EQ(roff.substr(0, roff.find('\n')), R"(.TH OXLEN 1 "" "oxlen )" OXLEN_VERSION R"(" "User Commands")");
  const std::map<std::string, Names> page = manualPage(roff);
  ASSERT_FALSE(page.empty());
  for (const auto& [path, options] : expected) {
    SCOPED_TRACE("oxlen " + path);
    const auto found = page.find(path);
    ASSERT_NE(found, page.end()) << "no section in the manual page";
    EXPECT_EQ(found->second, options);
  }
  for (const auto& [path, options] : page) {
    EXPECT_EQ(expected.count(path), 1u) << "the manual page describes \"oxlen " << path
                                        << "\", which the help does not list";
  }
}

}  // namespace
