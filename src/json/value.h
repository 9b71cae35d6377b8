#pragma once

#include <nlohmann/json.hpp>

#include "json/writer.h"

namespace json {

// Writes a parsed JSON value with this program's escaping; object members come
// out in ascending byte order of their keys.
void WriteValue(Writer& writer, const nlohmann::json& value);

}  // namespace json
