#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "http/transport.h"

namespace http {

// What a backend knows about one failure besides its kind; CauseText picks
// what the kind needs.
struct FailureDetail {
  std::string BackendText;            // the backend's own words, shown where nothing more exact exists
  std::string Address;                // "<host> port <n>" (or "proxy <host> port <n>") of a connection that failed
  std::error_code OSError;            // the operating system's error, when one is known
  std::optional<std::string> Scheme;  // of a URL with an unsupported scheme
  std::optional<std::chrono::milliseconds> TimeLimit;  // of a timed-out exchange
};

// The cause text of a failure, the same whichever backend met it.
std::string CauseText(FailureKind kind, const FailureDetail& detail);

// The method as the error texts show it: "Get", "Post".
std::string MethodForErrorText(std::string_view method);

// `<Method> "<url>": <cause>`, with a password in the URL shown as "***".
std::string TransportErrorText(std::string_view method, std::string_view url, std::string_view cause);

// The failure of request, its cause made by CauseText.
TransportError Failure(const Request& request, FailureKind kind, const FailureDetail& detail = {});

// The reply's body of request grew past MaxReplyBodySize.
ReplyTooLargeError BodyTooLarge(const Request& request);

// The reply's body of request could not be read for the given cause.
ResponseReadError ReadFailure(const Request& request, FailureKind kind, const FailureDetail& detail = {});

}  // namespace http
