#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/writer.h"

namespace oxlen {

// Further request options: any JSON value under a name; written in ascending
// byte order of the names.
using ExtraBodyMap = std::map<std::string, nlohmann::json>;

// Body of an image generation request.
struct ImageRequest {
  std::string Model;
  std::string Prompt;
  std::string Size;
  std::optional<ExtraBodyMap> ExtraBody;  // absent: written as null
};

struct ImageDataItem {
  std::string URL;
  std::optional<std::string> B64JSON;        // absent and null differ from ""
  std::optional<std::string> RevisedPrompt;
};

// Reply to an image generation request.
struct ImageResponse {
  std::int64_t Created = 0;
  std::vector<ImageDataItem> Data;
};

// Body of a video task creation request. Empty strings, zero numbers and an
// empty extra body are left out of the JSON.
struct VideoRequest {
  std::string Model;
  std::string Prompt;
  std::string Image;
  std::string Mode;
  std::int64_t Height = 0;
  std::int64_t Width = 0;
  std::int64_t NumFrames = 0;
  std::int64_t FrameRate = 0;
  ExtraBodyMap ExtraBody;
};

// Reply of task creation and of both status lookups.
struct VideoStatus {
  std::string ID;
  std::string TaskID;
  std::string VideoID;
  std::string Object;
  std::string Model;
  std::string Status;
  std::int64_t Progress = 0;
  std::int64_t CreatedAt = 0;
  std::string Seconds;  // a JSON string on the wire, not a number
  std::string Size;
  std::string URL;
  std::string RemixedFromVideoID;
  std::optional<nlohmann::json> Error;  // none when absent or null; numbers held as doubles

  // "url", else "remixed_from_video_id".
  std::string ResultURL() const;
  // The first non-empty of "video_id", "task_id", "id".
  std::string StableID() const;
  // A one-line explanation of a failed task; "unknown error" without detail.
  std::string FailureReason() const;
};

// The accessors for a record that may be absent: "" and "unknown error" then.
std::string ResultURL(const VideoStatus* status);
std::string StableID(const VideoStatus* status);
std::string FailureReason(const VideoStatus* status);

// The wire form of the request records; the same function serves the compact
// request body and the indented dry-run document.
void WriteJSON(json::Writer& writer, const ImageRequest& request);
void WriteJSON(json::Writer& writer, const VideoRequest& request);

// A reply that does not fit its record: a JSON syntax error or a member of
// the wrong JSON type.
class DecodeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Decoding of a successful reply: exactly one JSON value; members matched to
// fields by exact key first, otherwise ignoring letter case; unknown members
// ignored; null leaves a field empty; a member of the wrong JSON type fails.
// A top-level null leaves the record empty. Throws DecodeError.
void DecodeJSON(std::string_view text, ImageResponse& response);
void DecodeJSON(std::string_view text, VideoStatus& status);

// A JSON value in the default value format of failure texts: numbers in
// their shortest form (exponent form below 1e-4 and from 1e6 on, "e+06"),
// strings bare, arrays as "[a b]", objects as "map[k:v]" in key order, null
// as "<nil>".
std::string FormatDefaultValue(const nlohmann::json& value);

}  // namespace oxlen
