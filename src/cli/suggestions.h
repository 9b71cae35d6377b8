#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Edit distance between a and b, compared byte by byte in ASCII lower case.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The candidates, in the order given, that are at most maxDistance edits away
// from typed or that start with it (both in lower case).
std::vector<std::string> Suggest(std::string_view typed, const std::vector<std::string>& candidates,
                                 std::size_t maxDistance = 2);

// "\n\nDid you mean this?\n" and a "\t<name>\n" line per suggestion; empty
// without suggestions.
std::string SuggestionText(const std::vector<std::string>& suggestions);

}  // namespace cli
