#include "schema/schema.h"

#include "buildinfo/buildinfo.h"
#include "catalog/catalog.h"

namespace schema {

namespace {

// The endpoint as the schema names it: "METHOD <default base URL><path>".
void describeEndpoint(CommandSchema& s, const catalog::Endpoint& endpoint) {
  s.Endpoint = std::string(endpoint.Method) + " " + std::string(buildinfo::DefaultBaseURL) + std::string(endpoint.Path);
  s.Method = std::string(endpoint.Method);
}

}  // namespace

CommandSchema ImageGenerate() {
  CommandSchema s;
  s.Command = "oxlen image generate";
  s.Description = "Generate or edit an image with Oxlen Image Flash and print result URL(s).";
  describeEndpoint(s, catalog::ImageGenerationEndpoint);
  s.Models = catalog::Names(catalog::ImageModels);
  s.Flags = {
      {"--prompt", "string", true, {}, {}, "Text prompt or editing instruction."},
      {"--size",
       "string",
       true,
       std::string(catalog::DefaultImageSize),
       {},
       "Output image size, for example " + std::string(catalog::DefaultImageSize) + "."},
      {"--model", "string", false, std::string(catalog::DefaultImageModel), catalog::Names(catalog::ImageModels),
       "Oxlen image model."},
      {"--image",
       "string[]",
       false,
       {},
       {},
       "Optional public URL, Data URI, or local path. Local paths are sent as Data URI."},
  };
  s.Output = {{"stdout", "one result URL per line"}, {"stderr", "diagnostics only"}};
  return s;
}

CommandSchema VideoGenerate() {
  CommandSchema s;
  s.Command = "oxlen video generate";
  s.Description = "Create a video task, poll until completion, and print the final video URL.";
  describeEndpoint(s, catalog::VideoCreationEndpoint);
  s.Models = catalog::Names(catalog::VideoModels);
  s.Flags = {
      {"--prompt", "string", true, {}, {}, "Text description of the video."},
      {"--image",
       "string[]",
       false,
       {},
       {},
       "Optional public URL, Data URI, or local path for image-to-video, multi-image video, or keyframes."},
      {"--mode", "string", false, {}, {"keyframes"}, "Optional extra video mode."},
      {"--width", "integer", false, catalog::DefaultVideoWidth, {}, "Video width."},
      {"--height", "integer", false, catalog::DefaultVideoHeight, {}, "Video height."},
      {"--num-frames",
       "integer",
       false,
       catalog::DefaultVideoNumFrames,
       {},
       "Frame count. Must be <= 441 and match 8n + 1."},
      {"--frame-rate", "integer", false, catalog::DefaultVideoFrameRate, {}, "Frames per second, 1-60."},
  };
  s.Output = {{"stdout", "final video URL"}, {"stderr", "task id, status, and progress"}};
  return s;
}

std::span<const NamedSchema> Schemas() {
  static constexpr NamedSchema schemas[] = {
      {"image.generate", ImageGenerate},
      {"video.generate", VideoGenerate},
  };
  return schemas;
}

std::vector<std::string_view> SchemaNames() {
  std::vector<std::string_view> names;
  for (const NamedSchema& named : Schemas()) names.push_back(named.Name);
  return names;
}

namespace {

void writeStrings(json::Writer& w, const std::vector<std::string>& values) {
  w.BeginArray();
  for (const auto& v : values) w.String(v);
  w.EndArray();
}

void writeFlag(json::Writer& w, const FlagSchema& flag) {
  w.BeginObject();
  w.Member("name", flag.Name);
  w.Member("type", flag.Type);
  if (flag.Required) {
    w.Member("required", true);
  }
  if (const auto* text = std::get_if<std::string>(&flag.Default)) {
    w.Member("default", *text);
  } else if (const auto* number = std::get_if<std::int64_t>(&flag.Default)) {
    w.Member("default", *number);
  }
  if (!flag.Enum.empty()) {
    w.Key("enum");
    writeStrings(w, flag.Enum);
  }
  w.Member("description", flag.Description);
  w.EndObject();
}

}  // namespace

void WriteJSON(json::Writer& w, const CommandSchema& command) {
  w.BeginObject();
  w.Member("command", command.Command);
  w.Member("description", command.Description);
  w.Member("endpoint", command.Endpoint);
  w.Member("method", command.Method);
  w.Key("models");
  writeStrings(w, command.Models);
  w.Key("flags");
  w.BeginArray();
  for (const auto& flag : command.Flags) writeFlag(w, flag);
  w.EndArray();
  w.Key("output");
  w.BeginObject();
  for (const auto& [stream, text] : command.Output) {
    w.Member(stream, text);
  }
  w.EndObject();
  w.EndObject();
}

}  // namespace schema
