#include "schema/schema.h"

#include "buildinfo/buildinfo.h"
#include "catalog/catalog.h"

namespace schema {

CommandSchema ImageGenerate() {
  CommandSchema s;
  s.Command = "oxlen image generate";
  s.Description = "Generate or edit an image with Oxlen Image Flash and print result URL(s).";
  s.Endpoint = "POST " + std::string(buildinfo::DefaultBaseURL) + "/v1/images/generations";
  s.Method = "POST";
  s.Models = catalog::Names(catalog::ImageModels);
  s.Flags = {
      {"--prompt", "string", true, {}, {}, "Text prompt or editing instruction."},
      {"--size", "string", true, std::string(catalog::DefaultImageSize), {},
       "Output image size, for example " + std::string(catalog::DefaultImageSize) + "."},
      {"--model", "string", false, std::string(catalog::DefaultImageModel), catalog::Names(catalog::ImageModels),
       "Oxlen image model."},
      {"--image", "string[]", false, {}, {},
       "Optional public URL, Data URI, or local path. Local paths are sent as Data URI."},
  };
  s.Output = {{"stdout", "one result URL per line"}, {"stderr", "diagnostics only"}};
  return s;
}

CommandSchema VideoGenerate() {
  CommandSchema s;
  s.Command = "oxlen video generate";
  s.Description = "Create a video task, poll until completion, and print the final video URL.";
  s.Endpoint = "POST " + std::string(buildinfo::DefaultBaseURL) + "/v1/videos";
  s.Method = "POST";
  s.Models = catalog::Names(catalog::VideoModels);
  s.Flags = {
      {"--prompt", "string", true, {}, {}, "Text description of the video."},
      {"--image", "string[]", false, {}, {},
       "Optional public URL, Data URI, or local path for image-to-video, multi-image video, or keyframes."},
      {"--mode", "string", false, {}, {"keyframes"}, "Optional extra video mode."},
      {"--width", "integer", false, catalog::DefaultVideoWidth, {}, "Video width."},
      {"--height", "integer", false, catalog::DefaultVideoHeight, {}, "Video height."},
      {"--num-frames", "integer", false, catalog::DefaultVideoNumFrames, {},
       "Frame count. Must be <= 441 and match 8n + 1."},
      {"--frame-rate", "integer", false, catalog::DefaultVideoFrameRate, {}, "Frames per second, 1-60."},
  };
  s.Output = {{"stdout", "final video URL"}, {"stderr", "task id, status, and progress"}};
  return s;
}

namespace {

void writeStrings(json::Writer& w, const std::vector<std::string>& values) {
  w.beginArray();
  for (const auto& v : values) w.string(v);
  w.endArray();
}

void writeFlag(json::Writer& w, const FlagSchema& flag) {
  w.beginObject();
  w.key("name");
  w.string(flag.Name);
  w.key("type");
  w.string(flag.Type);
  if (flag.Required) {
    w.key("required");
    w.boolean(true);
  }
  if (const auto* text = std::get_if<std::string>(&flag.Default)) {
    w.key("default");
    w.string(*text);
  } else if (const auto* number = std::get_if<std::int64_t>(&flag.Default)) {
    w.key("default");
    w.integer(*number);
  }
  if (!flag.Enum.empty()) {
    w.key("enum");
    writeStrings(w, flag.Enum);
  }
  w.key("description");
  w.string(flag.Description);
  w.endObject();
}

}  // namespace

void WriteJSON(json::Writer& w, const CommandSchema& command) {
  w.beginObject();
  w.key("command");
  w.string(command.Command);
  w.key("description");
  w.string(command.Description);
  w.key("endpoint");
  w.string(command.Endpoint);
  w.key("method");
  w.string(command.Method);
  w.key("models");
  writeStrings(w, command.Models);
  w.key("flags");
  w.beginArray();
  for (const auto& flag : command.Flags) writeFlag(w, flag);
  w.endArray();
  w.key("output");
  w.beginObject();
  for (const auto& [stream, text] : command.Output) {
    w.key(stream);
    w.string(text);
  }
  w.endObject();
  w.endObject();
}

}  // namespace schema
