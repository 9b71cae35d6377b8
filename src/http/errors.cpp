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
  // Two capitals in a row mark an abbreviation, which stays; so does a text of one letter. The
  // cast keeps isupper defined for bytes above 127.
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      !std::isupper(static_cast<unsigned char>(text[1]))) {
    text[0] = ::text::ASCIILower(text[0]);
  }
  return text;
}

std::string durationText(std::chrono::milliseconds limit) {
  // Whole seconds are shown as such: 30000 gives "30s", 1500 gives "1500ms".
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + "s";
  return std::to_string(limit.count()) + "ms";
}

}  // namespace

std::string CauseText(FailureKind kind, const FailureDetail& detail) {
  const std::string backend = lowerFirst(detail.BackendText);
  std::string os = detail.OSError ? lowerFirst(detail.OSError.message()) : "";
  // Some systems end their error texts with a full stop and a line break.
  while (!os.empty() && (os.back() == '\n' || os.back() == '\r' || os.back() == '.' || os.back() == ' ')) os.pop_back();
  switch (kind) {
    case FailureKind::DeadlineExceeded:
      return std::string(platform::DeadlineExceededText);
    case FailureKind::TimedOut:
      if (!detail.TimeLimit) return std::string(platform::DeadlineExceededText);
      return "request timed out after " + durationText(*detail.TimeLimit);
    case FailureKind::ConnectFailed: {
      std::string where = detail.Address.empty() ? "connect" : "connect to " + detail.Address;
      return where + ": " + (os.empty() ? backend : os);
    }
    case FailureKind::TooManyRedirects:
      return "stopped after " + std::to_string(MaxRedirects) + " redirects";
    case FailureKind::UnsupportedScheme:
      if (!detail.Scheme) return backend;
      return "unsupported protocol scheme " + text::Quote(lowerCase(*detail.Scheme));
    case FailureKind::TLSVerification:
      return "TLS certificate verification failed: " + detail.BackendText;
    case FailureKind::TLSHandshake:
      return "TLS handshake failed: " + detail.BackendText;
    case FailureKind::NoReply:
      return "the server closed the connection without a reply";
    case FailureKind::MalformedReply:
      return "malformed HTTP reply: " + detail.BackendText;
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
  return TransportError(kind, TransportErrorText(request.Method, request.URL, cause), cause);
}

static_assert(MaxReplyBodySize % (std::uint64_t{1} << 20) == 0, "the limit is named in whole MiB");

ReplyTooLargeError BodyTooLarge(const Request& request) {
  std::string cause = "reply body larger than " + std::to_string(MaxReplyBodySize >> 20) + " MiB";
  return ReplyTooLargeError(TransportErrorText(request.Method, request.URL, cause), cause);
}

ResponseReadError ReadFailure(const Request& request, FailureKind kind, const FailureDetail& detail) {
  return ResponseReadError("reading the reply body of " +
                           TransportErrorText(request.Method, request.URL, CauseText(kind, detail)));
}

}  // namespace http
