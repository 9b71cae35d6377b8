#include "oxlen/records.h"

#include <algorithm>

#include "oxlen/failure_reason.h"

namespace oxlen {

const ImageDataItem& ImageDataList::operator[](std::size_t index) const {
  auto found = std::lower_bound(filled_.begin(), filled_.end(), index,
                                [](const auto& entry, std::size_t wanted) { return entry.first < wanted; });
  return found != filled_.end() && found->first == index ? found->second : empty_;
}

void ImageDataList::push_back(ImageDataItem item) {
  if (!item.URL.empty() || item.B64JSON || item.RevisedPrompt) filled_.emplace_back(size_, std::move(item));
  ++size_;
}

void ImageDataList::clear() {
  size_ = 0;
  filled_.clear();
}

ServiceText VideoStatus::ResultURL() const { return !URL.empty() ? URL : RemixedFromVideoID; }

ServiceText VideoStatus::StableID() const {
  if (!VideoID.empty()) return VideoID;
  if (!TaskID.empty()) return TaskID;
  return ID;
}


ServiceText VideoStatus::FailureReason() const { return FormatFailureReason(Error); }

ServiceText ResultURL(const VideoStatus* status) { return status != nullptr ? status->ResultURL() : ServiceText(); }
ServiceText StableID(const VideoStatus* status) { return status != nullptr ? status->StableID() : ServiceText(); }
ServiceText FailureReason(const VideoStatus* status) {
  return status != nullptr ? status->FailureReason() : ServiceText("unknown error");
}

namespace {

void writeExtraValue(json::Writer& writer, const ExtraValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    writer.string(*text);
  } else if (const auto* list = std::get_if<std::vector<MediaInput>>(&value)) {
    writer.beginArray();
    for (const MediaInput& element : *list) element.write(writer);
    writer.endArray();
  } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
    writer.integer(*number);
  } else {
    writer.boolean(std::get<bool>(value));
  }
}

void writeExtraBody(json::Writer& writer, const ExtraBodyMap& extra) {
  writer.beginObject();
  for (const auto& [name, value] : extra) {
    writer.key(name);
    writeExtraValue(writer, value);
  }
  writer.endObject();
}

}  // namespace

void WriteJSON(json::Writer& writer, const ImageRequest& request) {
  writer.beginObject();
  writer.key("model");
  writer.string(request.Model);
  writer.key("prompt");
  writer.string(request.Prompt);
  writer.key("size");
  writer.string(request.Size);
  writer.key("extra_body");
  if (request.ExtraBody) {
    writeExtraBody(writer, *request.ExtraBody);
  } else {
    writer.null();
  }
  writer.endObject();
}

void WriteJSON(json::Writer& writer, const VideoRequest& request) {
  auto optionalString = [&](std::string_view key, const std::string& value) {
    if (value.empty()) return;
    writer.key(key);
    writer.string(value);
  };
  auto optionalInteger = [&](std::string_view key, std::int64_t value) {
    if (value == 0) return;
    writer.key(key);
    writer.integer(value);
  };
  writer.beginObject();
  writer.key("model");
  writer.string(request.Model);
  writer.key("prompt");
  writer.string(request.Prompt);
  if (!request.Image.empty()) {
    writer.key("image");
    request.Image.write(writer);
  }
  optionalString("mode", request.Mode);
  optionalInteger("height", request.Height);
  optionalInteger("width", request.Width);
  optionalInteger("num_frames", request.NumFrames);
  optionalInteger("frame_rate", request.FrameRate);
  if (!request.ExtraBody.empty()) {
    writer.key("extra_body");
    writeExtraBody(writer, request.ExtraBody);
  }
  writer.endObject();
}


}  // namespace oxlen
