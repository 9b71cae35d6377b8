#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "catalog/catalog.h"
#include "http/transport.h"
#include "json/writer.h"
#include "oxlen/records.h"
#include "platform/deadline.h"

namespace oxlen {

// Limit of one exchange with the service: connecting, redirects and the whole reply.
inline constexpr std::chrono::milliseconds RequestTimeLimit{60 * 1000};

// The service client of one run: base URL, API key and the HTTP transport it
// owns. Never changed after it is made; its connections are reused by every
// request of the run.
//
// Every call ends in one of three ways: the result; a clierrors::CLIError
// (Network for a transport failure, API for a status of 400 or more and, with
// status 500, for a reply body over http::MaxReplyBodySize); or a
// plain exception (a URL that does not parse, a reply body that could not be
// read, "decode Oxlen response: ..." with the decoder's error nested).
class Client {
 public:
  Client(std::string baseURL, std::string apiKey, std::unique_ptr<http::Transport> httpClient,
         std::chrono::milliseconds timeLimit = RequestTimeLimit);

  // At catalog::ImageGenerationEndpoint.
  ImageResponse GenerateImage(const platform::Deadline& deadline, const ImageRequest& request) const;
  // At catalog::VideoCreationEndpoint.
  VideoStatus CreateVideo(const platform::Deadline& deadline, const VideoRequest& request) const;
  // At catalog::VideoLookupEndpoint with "?model_name=..&video_id=..", and on
  // a 404 at catalog::VideoByIDEndpoint with "/<id>"; when that fails too, the
  // first 404 is what fails.
  VideoStatus GetVideoStatus(const platform::Deadline& deadline, const std::string& id, const std::string& model) const;

 private:
  using BodyWriter = std::function<void(json::Writer&)>;
  using ResultDecoder = std::function<void(std::string)>;

  VideoStatus GetVideoByVideoID(const platform::Deadline& deadline, const std::string& id,
                                const std::string& model) const;
  // The request core: one exchange with endpoint (rest follows its path),
  // its headers, error replies and decoding.
  void DoRequest(const platform::Deadline& deadline, const catalog::Endpoint& endpoint, const std::string& rest,
                 const BodyWriter* body, const ResultDecoder* result) const;

  std::string baseURL_;
  std::string apiKey_;
  // Sending changes only the transport's connection cache, not what the client is.
  std::unique_ptr<http::Transport> httpClient_;
  std::chrono::milliseconds timeLimit_;
};

// Removes every trailing "/" from baseURL; sends through the given transport,
// or the build's own (http::NewTransport) when none is given. Validates
// nothing: an unusable base URL shows with the first request.
Client NewClient(std::string baseURL, std::string apiKey, std::unique_ptr<http::Transport> transport = nullptr);

// The one-line message for an error reply: "Oxlen API HTTP <status>: <text>",
// where text is the first non-empty string of the members "message", "error",
// "detail" of a JSON object body, else the whole body; "Oxlen API HTTP
// <status>" for an empty body.
std::string ParseErrorMessage(int status, std::string body);

}  // namespace oxlen
