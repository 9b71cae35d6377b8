#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/deadline.h"

namespace platform {

struct HTTPHeader {
  std::string name;
  std::string value;
};

// A request body produced on demand, so a large one never has to exist whole
// in memory a second time. It must be able to start over: a 307 or 308
// redirect sends it again.
class RequestBody {
public:
  virtual ~RequestBody() = default;
  // Total length in bytes, known before the first byte is read.
  virtual std::uint64_t size() const = 0;
  // Copies up to capacity bytes from the current position into out; returns
  // how many were copied, 0 only at the end.
  virtual std::size_t read(char* out, std::size_t capacity) = 0;
  // Back to the first byte.
  virtual void rewind() = 0;
};

struct HTTPRequest {
  std::string method;  // "GET", "POST", ...
  std::string url;
  std::vector<HTTPHeader> headers;  // sent in this order, each exactly once
  RequestBody* body = nullptr;      // not owned; none means no body at all
  // Overall limit of one exchange: connecting, redirects and the whole reply.
  std::optional<std::chrono::milliseconds> timeLimit;
  // The caller's deadline; the exchange gets the smaller of it and timeLimit.
  const Deadline* deadline = nullptr;
  bool followRedirects = true;
  // False: the reply ends as soon as its headers are in; the body is left unread.
  bool readBody = true;
};

struct HTTPResponse {
  long status = 0;
  std::vector<HTTPHeader> headers;  // of the final reply, after redirects
  std::string body;
};

// No usable reply arrived (name resolution, connection, TLS, time limit,
// deadline, redirects). The text reads `Post "<url>": <cause>`.
class TransportError : public std::runtime_error {
public:
  TransportError(const std::string& text, std::string cause) : std::runtime_error(text), cause_(std::move(cause)) {}
  const std::string& cause() const { return cause_; }

private:
  std::string cause_;
};

// The reply's headers arrived but its body could not be read to the end.
class ResponseReadError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Sends requests one after another and keeps connections open between them.
class HTTPTransport {
public:
  virtual ~HTTPTransport() = default;
  // Throws TransportError or ResponseReadError; any status is a response.
  virtual HTTPResponse send(const HTTPRequest& request) = 0;
};

// The libcurl transport: TLS verified against the system store (SSL_CERT_FILE
// and SSL_CERT_DIR override it), proxies from the environment, at most 10
// redirects to http or https, Authorization never sent to another origin.
std::unique_ptr<HTTPTransport> NewHTTPTransport();

// The method as the error texts show it: "Get", "Post".
std::string MethodForErrorText(std::string_view method);

// The URL with the password of its user information shown as "***": a
// password in the URL never reaches an error text.
std::string RedactPassword(std::string_view url);

// `<Method> "<url>": <cause>`, with a password in the URL shown as "***".
std::string TransportErrorText(std::string_view method, std::string_view url, std::string_view cause);

}  // namespace platform
