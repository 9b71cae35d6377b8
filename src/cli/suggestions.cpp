/*
 * Finds names close to a mistyped one and formats them as a hint to follow an error message.
 * Closeness is the edit distance, or the typed text being the beginning of a name.
 */
#include "cli/suggestions.h"

#include <algorithm>
#include <numeric>

#include "text/ascii_case.h"

namespace cli {

// Fills the distance table row by row, keeping two rows. Swapped neighbours count as two edits:
// lsit against list gives 2, just within Suggest's default limit.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  const std::string s = text::ASCIILower(a);
  const std::string t = text::ASCIILower(b);
  std::vector<std::size_t> previous(t.size() + 1);
  std::vector<std::size_t> current(t.size() + 1);
  // Row zero: building the first j characters of t from nothing takes j insertions.
  std::iota(previous.begin(), previous.end(), std::size_t{0});
  for (std::size_t i = 1; i <= s.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= t.size(); ++j) {
      if (s[i - 1] == t[j - 1]) {
        current[j] = previous[j - 1];
      } else {
        // In order: delete from s, insert from t, replace.
        current[j] = 1 + std::min({previous[j], current[j - 1], previous[j - 1]});
      }
    }
    // The finished row is now in previous, which is why the result is read from there, even when s
    // is empty and the loop never ran.
    std::swap(previous, current);
  }
  return previous[t.size()];
}

std::vector<std::string> Suggest(std::string_view typed, const std::vector<std::string>& candidates,
                                 std::size_t maxDistance) {
  const std::string lowerTyped = text::ASCIILower(typed);
  std::vector<std::string> found;
  for (const std::string& name : candidates) {
    const bool close = EditDistance(typed, name) <= maxDistance;
    // Catches short beginnings that the distance misses: st is 4 edits from status. An empty typed
    // text matches every candidate.
    const bool prefix = text::ASCIILower(name).starts_with(lowerTyped);
    if (close || prefix) {
      found.push_back(name);
    }
  }
  return found;
}

std::string SuggestionText(const std::vector<std::string>& suggestions) {
  if (suggestions.empty()) {
    return "";
  }
  std::string text = "\n\nDid you mean this?\n";
  for (const std::string& name : suggestions) {
    text += "\t" + name + "\n";
  }
  return text;
}

}  // namespace cli
