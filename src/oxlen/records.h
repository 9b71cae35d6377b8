#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "json/reader.h"
#include "json/writer.h"
#include "oxlen/media_input.h"
#include "oxlen/service_text.h"

namespace oxlen {

// The value of one further request option: the kinds of JSON value the
// commands send (a list is a list of input images).
using ExtraValue = std::variant<std::string, std::vector<MediaInput>, std::int64_t, bool>;

// Further request options under their names; written in ascending byte order
// of the names.
using ExtraBodyMap = std::map<std::string, ExtraValue>;

// Body of an image generation request.
struct ImageRequest {
  std::string Model;
  std::string Prompt;
  std::string Size;
  std::optional<ExtraBodyMap> ExtraBody;  // absent: written as null
};

// The fields the program prints are ServiceText: they reach a line only escaped.
struct ImageDataItem {
  ServiceText URL;
  std::optional<std::string> B64JSON;  // absent and null differ from ""
  std::optional<std::string> RevisedPrompt;
};

// The items of an image reply, in order. An item that holds nothing (no URL,
// no b64_json, no revised_prompt) takes no room, so a reply of a great many
// empty items stays small.
class ImageDataList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ImageDataItem;
    using difference_type = std::ptrdiff_t;
    using pointer = const ImageDataItem*;
    using reference = const ImageDataItem&;

    const_iterator() = default;
    const_iterator(const ImageDataList* list, std::size_t index) : list_(list), index_(index) {}
    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    const ImageDataList* list_ = nullptr;
    std::size_t index_ = 0;
  };

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const ImageDataItem& operator[](std::size_t index) const;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  void push_back(ImageDataItem item);
  void clear();

 private:
  std::size_t size_ = 0;
  std::vector<std::pair<std::size_t, ImageDataItem>> filled_;  // by ascending index
  ImageDataItem empty_;
};

// Reply to an image generation request.
struct ImageResponse {
  std::int64_t Created = 0;
  ImageDataList Data;
};

// Body of a video task creation request. Empty strings, zero numbers and an
// empty extra body are left out of the JSON.
struct VideoRequest {
  std::string Model;
  std::string Prompt;
  MediaInput Image;
  std::string Mode;
  std::int64_t Height = 0;
  std::int64_t Width = 0;
  std::int64_t NumFrames = 0;
  std::int64_t FrameRate = 0;
  ExtraBodyMap ExtraBody;
};

// Reply of task creation and of both status lookups.
struct VideoStatus {
  ServiceText ID;
  ServiceText TaskID;
  ServiceText VideoID;
  std::string Object;
  std::string Model;
  ServiceText Status;
  std::int64_t Progress = 0;
  std::int64_t CreatedAt = 0;
  std::string Seconds;  // a JSON string on the wire, not a number
  std::string Size;
  ServiceText URL;
  ServiceText RemixedFromVideoID;
  std::optional<json::CheckedJSON> Error;  // the member as written; none when absent or null

  // "url", else "remixed_from_video_id".
  const ServiceText& ResultURL() const;
  // The first non-empty of "video_id", "task_id", "id".
  const ServiceText& StableID() const;
  // A one-line explanation of a failed task; "unknown error" without detail.
  ServiceText FailureReason() const;
  // The task's state, as Status names it: waiting to start, ended well, ended
  // in failure. Any other word means it is still going.
  bool IsQueued() const;
  bool IsCompleted() const;
  bool IsFailed() const;
};

// The accessors for a record that may be absent: "" and "unknown error" then.
ServiceText ResultURL(const VideoStatus* status);
ServiceText StableID(const VideoStatus* status);
ServiceText FailureReason(const VideoStatus* status);

// The wire form of the request records; the same function serves the compact
// request body and the indented dry-run document.
void WriteJSON(json::Writer& writer, const ImageRequest& request);
void WriteJSON(json::Writer& writer, const VideoRequest& request);

}  // namespace oxlen
