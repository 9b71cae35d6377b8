/*
 * Turns an already parsed JSON tree into a sequence of writer calls, recursing once per nesting
 * level, so stack use grows with the depth of the value. Commas, layout and escaping are left to
 * the writer.
 */
#include "json/value.h"

namespace json {

void WriteValue(Writer& writer, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      writer.beginObject();
      // nlohmann's object is a std::map<std::string, ...>: already in byte order.
      for (const auto& [name, member] : value.items()) {
        writer.key(name);
        WriteValue(writer, member);
      }
      writer.endObject();
      break;
    case nlohmann::json::value_t::array:
      writer.beginArray();
      for (const auto& element : value) WriteValue(writer, element);
      writer.endArray();
      break;
    case nlohmann::json::value_t::string:
      writer.string(value.get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::boolean:
      writer.boolean(value.get<bool>());
      break;
    case nlohmann::json::value_t::number_integer:
      writer.integer(value.get<std::int64_t>());
      break;
    // An unsigned value can exceed the int64_t range, for example 9223372036854775808, so its text
    // comes from dump() instead.
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      writer.number(value.dump());
      break;
    // Besides null itself, the binary and discarded kinds, which JSON text cannot express, end up
    // here.
    default:
      writer.null();
  }
}

}  // namespace json
