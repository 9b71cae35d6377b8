#include "cli/completion_candidates.h"

#include <utility>

namespace cli {

namespace {

Completions matching(const std::vector<std::string>& values, const std::string& partial) {
  Completions found{{}, DirectiveNoFileComp};
  for (const std::string& value : values) {
    if (value.starts_with(partial)) {
      found.Candidates.push_back(value);
    }
  }
  return found;
}

}  // namespace

CompletionFunc ValueCandidates(std::vector<std::string> values) {
  return
      [values = std::move(values)](const CompletionRequest& request) { return matching(values, request.ToComplete); };
}

CompletionFunc FirstArgCandidates(std::vector<std::string> values) {
  return [values = std::move(values)](const CompletionRequest& request) {
    if (!request.Args.empty()) {
      return Completions{{}, DirectiveNoFileComp};
    }
    return matching(values, request.ToComplete);
  };
}

}  // namespace cli
