#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/deadline.h"

namespace http {

struct Header {
  std::string Name;
  std::string Value;
};

// A request body produced on demand, so a large one never has to exist whole
// in memory a second time. It must be able to start over: a 307 or 308
// redirect sends it again.
class RequestBody {
 public:
  virtual ~RequestBody() = default;
  // Total length in bytes, known before the first byte is read.
  virtual std::uint64_t Size() const = 0;
  // Copies up to capacity bytes from the current position into out; returns
  // how many were copied, 0 only at the end.
  virtual std::size_t Read(char* out, std::size_t capacity) = 0;
  // Back to the first byte.
  virtual void Rewind() = 0;
};

struct Request {
  std::string Method;  // "GET", "POST", ...
  std::string URL;
  std::vector<Header> Headers;  // sent in this order, each exactly once
  RequestBody* Body = nullptr;  // not owned; none means no body at all
  // Overall limit of one exchange: connecting, redirects and the whole reply.
  std::optional<std::chrono::milliseconds> TimeLimit;
  // The caller's deadline; the exchange gets the smaller of it and TimeLimit.
  const platform::Deadline* Deadline = nullptr;
  bool FollowRedirects = true;
  // False: the reply ends as soon as its headers are in; the body is left unread.
  bool ReadBody = true;
};

struct Response {
  int Status = 0;
  std::vector<Header> Headers;  // of the final reply, after redirects
  std::string Body;
};

// Redirects followed before the exchange fails.
inline constexpr int MaxRedirects = 10;

// The most a reply may hand over: its body as decoded (a compressed transfer
// coding is undone whatever was asked for, so a small reply on the wire may
// be a huge one here), and all its header lines together. Far above any real
// reply of the service; they keep a hostile one from filling the memory. The
// header limit is below the 200 KiB that libcurl 8 is sure to let through
// (300 KiB in all, lines of at most 100 KiB), so that every version stops
// such a reply alike.
inline constexpr std::uint64_t MaxReplyBodySize = std::uint64_t{64} << 20;
inline constexpr std::uint64_t MaxReplyHeaderSize = std::uint64_t{128} << 10;

// Why no usable reply arrived. Every backend maps its own errors into these,
// and the cause texts are made from them in one place (errors.h).
enum class FailureKind {
  InvalidRequest,     // the URL or a header cannot be sent as given
  DeadlineExceeded,   // the caller's deadline passed
  TimedOut,           // the exchange's own time limit passed
  NameResolution,     // the host (or proxy) name did not resolve
  ConnectFailed,      // refused, unreachable
  TLSVerification,    // the peer's certificate was not trusted
  TLSHandshake,       // any other TLS failure while connecting
  TooManyRedirects,   // more than MaxRedirects
  UnsupportedScheme,  // a redirect to something other than http or https
  NoReply,            // the connection closed before any reply
  MalformedReply,     // what came back is not HTTP
  HeaderTooLarge,     // a header line over the backend's limit, or all of them over MaxReplyHeaderSize
  ConnectionLost,     // sending or receiving failed midway
  Other,
};

// No usable reply arrived. The text reads `Post "<url>": <cause>`.
class TransportError : public std::runtime_error {
 public:
  TransportError(FailureKind kind, const std::string& text, std::string cause)
      : std::runtime_error(text), kind_(kind), cause_(std::move(cause)) {}
  FailureKind Kind() const { return kind_; }
  const std::string& Cause() const { return cause_; }

 private:
  FailureKind kind_;
  std::string cause_;
};

// The reply's headers arrived but its body could not be read to the end.
class ResponseReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The reply's body grew past MaxReplyBodySize; reading stopped there. The
// text reads `Get "<url>": reply body larger than 64 MiB`.
class ReplyTooLargeError : public std::runtime_error {
 public:
  ReplyTooLargeError(const std::string& text, std::string cause) : std::runtime_error(text), cause_(std::move(cause)) {}
  const std::string& Cause() const { return cause_; }

 private:
  std::string cause_;
};

// Sends requests one after another and keeps connections open between them.
class Transport {
 public:
  virtual ~Transport() = default;
  // Throws TransportError, ResponseReadError or ReplyTooLargeError; any
  // status is a response.
  virtual Response Send(const Request& request) = 0;
};

// The transport of the backend this build was configured with
// (OXLEN_HTTP_BACKEND): TLS verified against the system store (SSL_CERT_FILE
// and SSL_CERT_DIR override it; see FindTrustStore for a library that knows
// none), proxies from the environment, at most
// MaxRedirects redirects (301, 302, 303, 307, 308; a 300 or 304 is handed
// back) to http or https, Authorization never sent to another origin, the path
// sent as built ("." and ".." segments kept), every reply within
// MaxReplyBodySize and MaxReplyHeaderSize.
std::unique_ptr<Transport> NewTransport();

}  // namespace http
