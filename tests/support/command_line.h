#pragma once

#include <string>
#include <vector>

namespace support {

// The program's command line for args, as a test's trace shows it:
// "oxlen", then the words, each after a blank.
inline std::string CommandLine(const std::vector<std::string>& args) {
  std::string line = "oxlen";
  for (const std::string& arg : args) line += " " + arg;
  return line;
}

// The words each in brackets, so that an empty or blank word shows:
// "[oxlen] [] [a b]".
inline std::string BracketedWords(const std::vector<std::string>& words) {
  std::string shown;
  for (const std::string& word : words) shown += (shown.empty() ? "[" : " [") + word + "]";
  return shown;
}

}  // namespace support
