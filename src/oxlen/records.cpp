#include "oxlen/records.h"

#include <algorithm>

#include "oxlen/failure_reason.h"

namespace oxlen {

const ImageDataItem& ImageDataList::operator[](std::size_t index) const {
  // Binary search for the first stored index not below the wanted one; it relies on filled_ being
  // in ascending order. With three items of which just the second holds a URL, filled_ has one
  // entry, index 1: [1] finds it, while [0] stops at that entry with another index and [2] reaches
  // the end, so both give empty_.
  auto found = std::lower_bound(filled_.begin(), filled_.end(), index,
                                [](const auto& entry, std::size_t wanted) { return entry.first < wanted; });
  return found != filled_.end() && found->first == index ? found->second : empty_;
}

void ImageDataList::push_back(ImageDataItem item) {
  // The optionals are tested for presence, not content, so an item whose b64_json is "" is still
  // stored. Using size_ before it grows gives the item its position and keeps filled_ sorted.
  if (!item.URL.Empty() || item.B64JSON || item.RevisedPrompt) filled_.emplace_back(size_, std::move(item));
  ++size_;
}

void ImageDataList::clear() {
  size_ = 0;
  filled_.clear();
}

const ServiceText& VideoStatus::ResultURL() const { return !URL.Empty() ? URL : RemixedFromVideoID; }

const ServiceText& VideoStatus::StableID() const {
  if (!VideoID.Empty()) return VideoID;
  if (!TaskID.Empty()) return TaskID;
  return ID;
}

ServiceText VideoStatus::FailureReason() const { return FormatFailureReason(Error); }

bool VideoStatus::IsQueued() const { return Status == "queued"; }
bool VideoStatus::IsCompleted() const { return Status == "completed"; }
bool VideoStatus::IsFailed() const { return Status == "failed"; }

ServiceText ResultURL(const VideoStatus* status) { return status != nullptr ? status->ResultURL() : ServiceText(); }
ServiceText StableID(const VideoStatus* status) { return status != nullptr ? status->StableID() : ServiceText(); }
ServiceText FailureReason(const VideoStatus* status) {
  return status != nullptr ? status->FailureReason() : ServiceText("unknown error");
}

namespace {

void writeExtraValue(json::Writer& writer, const ExtraValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    writer.String(*text);
  } else if (const auto* list = std::get_if<std::vector<MediaInput>>(&value)) {
    writer.BeginArray();
    for (const MediaInput& element : *list) element.Write(writer);
    writer.EndArray();
  } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
    writer.Integer(*number);
  } else {
    // The last alternative left; a kind added to ExtraValue without its own branch would make
    // std::get throw here.
    writer.Boolean(std::get<bool>(value));
  }
}

void writeExtraBody(json::Writer& writer, const ExtraBodyMap& extra) {
  writer.BeginObject();
  for (const auto& [name, value] : extra) {
    writer.Key(name);
    writeExtraValue(writer, value);
  }
  writer.EndObject();
}

}  // namespace

void WriteJSON(json::Writer& writer, const ImageRequest& request) {
  writer.BeginObject();
  writer.Member("model", request.Model);
  writer.Member("prompt", request.Prompt);
  writer.Member("size", request.Size);
  writer.Key("extra_body");
  if (request.ExtraBody) {
    writeExtraBody(writer, *request.ExtraBody);
  } else {
    writer.Null();
  }
  writer.EndObject();
}

void WriteJSON(json::Writer& writer, const VideoRequest& request) {
  auto optionalString = [&](std::string_view key, const std::string& value) {
    if (value.empty()) return;
    writer.Member(key, value);
  };
  auto optionalInteger = [&](std::string_view key, std::int64_t value) {
    if (value == 0) return;
    writer.Member(key, value);
  };
  writer.BeginObject();
  writer.Member("model", request.Model);
  writer.Member("prompt", request.Prompt);
  if (!request.Image.Empty()) {
    writer.Key("image");
    request.Image.Write(writer);
  }
  optionalString("mode", request.Mode);
  optionalInteger("height", request.Height);
  optionalInteger("width", request.Width);
  optionalInteger("num_frames", request.NumFrames);
  optionalInteger("frame_rate", request.FrameRate);
  if (!request.ExtraBody.empty()) {
    writer.Key("extra_body");
    writeExtraBody(writer, request.ExtraBody);
  }
  writer.EndObject();
}

}  // namespace oxlen
