/*
 * Searches, copies and joins lists of names held as views, keeping their order.
 */
#include "catalog/catalog.h"

#include <algorithm>

namespace catalog {

bool Contains(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> Names(std::span<const std::string_view> names) {
  return std::vector<std::string>(names.begin(), names.end());
}

std::string Alternatives(std::span<const std::string_view> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator precedes each name but the first: of three, index 1 gets a comma and index 2
    // gets "or".
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

}  // namespace catalog
