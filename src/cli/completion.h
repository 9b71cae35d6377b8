#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cli {

class Command;

// Bits that tell the completion script what to do with the candidates.
enum Directive : unsigned {
  DirectiveDefault = 0,  // the shell may fall back to file names
  DirectiveError = 1,
  DirectiveNoSpace = 2,
  DirectiveNoFileComp = 4,
  DirectiveFilterFileExt = 8,
  DirectiveFilterDirs = 16,
  DirectiveKeepOrder = 32,
};

// What a completion callback is asked: the command the words lead to, the
// positional words already typed for it, and the partial word.
struct CompletionRequest {
  cli::Command& Command;
  const std::vector<std::string>& Args;
  const std::string& ToComplete;
};

// Candidate lines ("name" or "name\tdescription") and the directive bits.
struct Completions {
  std::vector<std::string> Candidates;
  unsigned Directive = DirectiveDefault;
};

// Offers candidates for an option's value or a command's positional words.
using CompletionFunc = std::function<Completions(const CompletionRequest&)>;

}  // namespace cli
