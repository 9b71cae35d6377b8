#include "oxlen/client.h"

#include <array>
#include <exception>
#include <new>
#include <optional>

#include "buildinfo/buildinfo.h"
#include "catalog/catalog.h"
#include "clierrors/clierrors.h"
#include "json/reader.h"
#include "oxlen/json_upload.h"
#include "oxlen/reply_decoding.h"
#include "text/utf8.h"
#include "url/url.h"

namespace oxlen {

Client::Client(std::string baseURL, std::string apiKey, std::unique_ptr<http::Transport> httpClient,
               std::chrono::milliseconds timeLimit)
    : baseURL_(std::move(baseURL)),
      apiKey_(std::move(apiKey)),
      httpClient_(std::move(httpClient)),
      timeLimit_(timeLimit) {}

// The paths given to doRequest start with "/", so the base must not end in one: a base ending in
// "/api//" is cut to "/api" and joins as "/api/v1/videos".
Client NewClient(std::string baseURL, std::string apiKey, std::unique_ptr<http::Transport> transport) {
  while (!baseURL.empty() && baseURL.back() == '/') baseURL.pop_back();
  if (!transport) transport = http::NewTransport();
  return Client(std::move(baseURL), std::move(apiKey), std::move(transport));
}

namespace {

// The first non-empty of the members "message", "error" and "detail" (exact
// names) of an object, each when it is a string; the last of equal names
// counts.
std::optional<std::string> errorReplyText(const json::CheckedJSON& body) {
  static constexpr std::string_view errorMemberNames[] = {"message", "error", "detail"};
  json::Cursor cursor(body);
  if (cursor.Peek() != '{') return std::nullopt;
  std::array<std::optional<std::string>, 3> texts;
  std::string name;
  cursor.BeginObject();
  while (cursor.NextMember(name)) {
    std::size_t index = 0;
    while (index < texts.size() && errorMemberNames[index] != name) ++index;
    if (index < texts.size() && cursor.Peek() == '"') {
      texts[index].emplace();
      cursor.ReadString(*texts[index]);
      continue;
    }
    if (index < texts.size()) texts[index].reset();
    cursor.SkipValue();
  }
  for (std::optional<std::string>& text : texts) {
    if (text && !text->empty()) return std::move(text);
  }
  return std::nullopt;
}

}  // namespace

std::string ParseErrorMessage(int status, std::string body) {
  std::string prefix = "Oxlen API HTTP " + std::to_string(status);
  // Decoded like a successful reply: bytes that are not UTF-8 read as U+FFFD.
  // A body that is not JSON stays where it is: it may be large.
  std::optional<json::CheckedJSON> checked;
  try {
    checked.emplace(json::CheckJSON(std::move(body)));
  } catch (const json::DecodeError&) {
  }
  if (checked) {
    if (std::optional<std::string> text = errorReplyText(*checked)) return prefix + ": " + *text;
    body = std::move(*checked).Release();
  }
  if (body.empty()) return prefix;
  // The body may be large: one allocation, one copy.
  std::string message;
  message.reserve(prefix.size() + 2 + body.size());
  message.append(prefix).append(": ").append(body);
  return message;
}

void Client::DoRequest(const platform::Deadline& deadline, const catalog::Endpoint& endpoint, const std::string& rest,
                       const BodyWriter* body, const ResultDecoder* result) const {
  JSONUploadBody upload;
  if (body != nullptr) {
    json::Writer writer(upload, json::Layout::Compact);
    (*body)(writer);
  }

  http::Request request;
  request.Method = std::string(endpoint.Method);
  request.URL = baseURL_;
  request.URL.append(endpoint.Path).append(rest);
  // A URL that does not parse, or that cannot be sent as it stands, is the
  // builder's error, not the network's: nothing is sent.
  url::CheckSendable(request.URL);
  request.Headers = {
      {"Authorization", "Bearer " + apiKey_},
      {"Content-Type", "application/json"},
      {"User-Agent", buildinfo::UserAgent()},
      {"X-Source", "cli"},
  };
  request.Body = body != nullptr ? &upload : nullptr;
  request.TimeLimit = timeLimit_;
  request.Deadline = &deadline;

  http::Response response;
  try {
    response = httpClient_->Send(request);
  } catch (const http::TransportError& error) {
    throw clierrors::Network(error.what());
  } catch (const http::ReplyTooLargeError& error) {
    // The service answered, with more than any of its replies can hold.
    throw clierrors::API(500, "Oxlen API " + error.Cause());
  }

  if (response.Status >= 400)
    throw clierrors::API(response.Status, ParseErrorMessage(response.Status, std::move(response.Body)));
  if (result == nullptr || response.Body.empty()) return;
  try {
    (*result)(std::move(response.Body));
  } catch (const json::DecodeError& error) {
    std::throw_with_nested(std::runtime_error(std::string("decode Oxlen response: ") + error.what()));
  }
}

ImageResponse Client::GenerateImage(const platform::Deadline& deadline, const ImageRequest& request) const {
  ImageResponse response;
  BodyWriter body = [&](json::Writer& writer) { WriteJSON(writer, request); };
  ResultDecoder decode = [&](std::string text) { DecodeJSON(std::move(text), response); };
  DoRequest(deadline, catalog::ImageGenerationEndpoint, "", &body, &decode);
  return response;
}

VideoStatus Client::CreateVideo(const platform::Deadline& deadline, const VideoRequest& request) const {
  VideoStatus status;
  BodyWriter body = [&](json::Writer& writer) { WriteJSON(writer, request); };
  ResultDecoder decode = [&](std::string text) { DecodeJSON(std::move(text), status); };
  DoRequest(deadline, catalog::VideoCreationEndpoint, "", &body, &decode);
  return status;
}

VideoStatus Client::GetVideoByVideoID(const platform::Deadline& deadline, const std::string& id,
                                      const std::string& model) const {
  std::vector<std::pair<std::string, std::string>> query = {{"video_id", id}};
  if (!model.empty()) query.emplace_back("model_name", model);
  VideoStatus status;
  ResultDecoder decode = [&](std::string text) { DecodeJSON(std::move(text), status); };
  DoRequest(deadline, catalog::VideoLookupEndpoint, "?" + url::EncodeFormQuery(std::move(query)), nullptr, &decode);
  return status;
}

VideoStatus Client::GetVideoStatus(const platform::Deadline& deadline, const std::string& id,
                                   const std::string& model) const {
  std::exception_ptr firstError;
  try {
    return GetVideoByVideoID(deadline, id, model);
  } catch (const clierrors::CLIError& error) {
    if (error.Code != 404) throw;
    firstError = std::current_exception();
  }
  VideoStatus status;
  ResultDecoder decode = [&](std::string text) { DecodeJSON(std::move(text), status); };
  try {
    DoRequest(deadline, catalog::VideoByIDEndpoint, "/" + url::PathEscape(id), nullptr, &decode);
  } catch (const std::bad_alloc&) {
    throw;  // not a lookup that failed: the first one's answer would mislead
  } catch (...) {
    std::rethrow_exception(firstError);
  }
  return status;
}

}  // namespace oxlen
