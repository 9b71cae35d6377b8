#pragma once

#include <string>

#include "json/reader.h"

namespace oxlen {

// A checked JSON text in the default value format
// of failure texts: numbers as doubles in their shortest form (exponent form
// below 1e-4 and from 1e6 on, "e+06"; a negative zero as "-0"), strings bare,
// arrays as "[a b]", objects as "map[k:v]" in key order (the last of equal
// keys), null as "<nil>". One pass without recursion and without a node per
// value: a few bytes per open level and a few words per object member, time
// linear in the text up to sorting each object's names.
std::string FormatDefaultValue(const json::CheckedJSON& checked);

}  // namespace oxlen
