#include "http/errors.h"

#include <cctype>

#include "platform/deadline.h"
#include "text/ascii_case.h"
#include "text/quoting.h"
#include "url/url.h"

namespace http {

namespace {

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = text::ASCIILower(c);
  return out;
}

// "Connection refused" reads "connection refused" inside a sentence; "TLS ..." stays.
std::string lowerFirst(std::string text) {
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      !std::isupper(static_cast<unsigned char>(text[1]))) {
    text[0] = ::text::ASCIILower(text[0]);
  }
  return text;
}

std::string durationText(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + "s";
  return std::to_string(limit.count()) + "ms";
}

}  // namespace

std::string CauseText(FailureKind kind, const FailureDetail& detail) {
  const std::string backend = lowerFirst(detail.backendText);
  std::string os = detail.osError ? lowerFirst(detail.osError.message()) : "";
  // Some systems end their error texts with a full stop and a line break.
  while (!os.empty() && (os.back() == '\n' || os.back() == '\r' || os.back() == '.' || os.back() == ' ')) os.pop_back();
  switch (kind) {
    case FailureKind::DeadlineExceeded:
      return std::string(platform::DeadlineExceededText);
    case FailureKind::TimedOut:
      if (!detail.timeLimit) return std::string(platform::DeadlineExceededText);
      return "request timed out after " + durationText(*detail.timeLimit);
    case FailureKind::ConnectFailed: {
      std::string where = detail.address.empty() ? "connect" : "connect to " + detail.address;
      return where + ": " + (os.empty() ? backend : os);
    }
    case FailureKind::TooManyRedirects:
      return "stopped after " + std::to_string(MaxRedirects) + " redirects";
    case FailureKind::UnsupportedScheme:
      if (!detail.scheme) return backend;
      return "unsupported protocol scheme " + text::Quote(lowerCase(*detail.scheme));
    case FailureKind::TLSVerification:
      return "TLS certificate verification failed: " + detail.backendText;
    case FailureKind::TLSHandshake:
      return "TLS handshake failed: " + detail.backendText;
    case FailureKind::NoReply:
      return "the server closed the connection without a reply";
    case FailureKind::MalformedReply:
      return "malformed HTTP reply: " + detail.backendText;
    case FailureKind::HeaderTooLarge:
      return "reply header too large";
    case FailureKind::ConnectionLost:
      return os.empty() ? backend : backend + ": " + os;
    case FailureKind::InvalidRequest:
    case FailureKind::NameResolution:
    case FailureKind::Other:
      break;
  }
  return backend;
}

std::string MethodForErrorText(std::string_view method) {
  std::string out = lowerCase(method);
  if (!out.empty()) out[0] = text::ASCIIUpper(out[0]);
  return out;
}

std::string TransportErrorText(std::string_view method, std::string_view url, std::string_view cause) {
  return MethodForErrorText(method) + " " + text::Quote(url::RedactPassword(url)) + ": " + std::string(cause);
}

TransportError Failure(const Request& request, FailureKind kind, const FailureDetail& detail) {
  std::string cause = CauseText(kind, detail);
  return TransportError(kind, TransportErrorText(request.method, request.url, cause), cause);
}

static_assert(MaxReplyBodySize % (std::uint64_t{1} << 20) == 0, "the limit is named in whole MiB");

ReplyTooLargeError BodyTooLarge(const Request& request) {
  std::string cause = "reply body larger than " + std::to_string(MaxReplyBodySize >> 20) + " MiB";
  return ReplyTooLargeError(TransportErrorText(request.method, request.url, cause), cause);
}

ResponseReadError ReadFailure(const Request& request, FailureKind kind, const FailureDetail& detail) {
  return ResponseReadError("reading the reply body of " +
                           TransportErrorText(request.method, request.url, CauseText(kind, detail)));
}

}  // namespace http
