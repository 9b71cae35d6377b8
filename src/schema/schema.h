#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/writer.h"

namespace schema {

// One described option of a command.
struct FlagSchema {
  std::string Name;
  std::string Type;  // "string", "string[]" or "integer"
  bool Required = false;
  std::variant<std::monostate, std::string, std::int64_t> Default;
  std::vector<std::string> Enum;
  std::string Description;
};

// A machine-readable description of one generation command.
struct CommandSchema {
  std::string Command;
  std::string Description;
  std::string Endpoint;
  std::string Method;
  std::vector<std::string> Models;
  std::vector<FlagSchema> Flags;
  std::map<std::string, std::string> Output;  // keyed "stdout" and "stderr"
};

CommandSchema ImageGenerate();
CommandSchema VideoGenerate();

// A schema under the name the schema command takes for it.
struct NamedSchema {
  std::string_view Name;
  CommandSchema (*Build)();
};

// Every schema there is, by name: "image.generate", "video.generate".
std::span<const NamedSchema> Schemas();

// The names of Schemas(), in order.
std::vector<std::string_view> SchemaNames();

// Members in field order; "required", "default" and "enum" only when set.
void WriteJSON(json::Writer& writer, const CommandSchema& command);

}  // namespace schema
