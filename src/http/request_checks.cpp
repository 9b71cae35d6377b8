#include "http/request_checks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "http/errors.h"
#include "text/bytes.h"
#include "text/quoting.h"
#include "url/url.h"

namespace http {

namespace {

// Header values may not carry line breaks or other controls: they would let
// a value (an API key, say) add headers of its own.
bool validHeaderValue(std::string_view value) {
  for (unsigned char c : text::BytesOf(value)) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

bool validHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : text::BytesOf(name)) {
    // The range tests come first for a reason: strchr would also match a zero byte, as the
    // string's terminator.
    if (c <= 0x20 || c >= 0x7f || std::strchr("\"(),/:;<=>?@[\\]{}", c) != nullptr) return false;
  }
  return true;
}

}  // namespace

void CheckRequest(const Request& request) {
  auto invalid = [&](std::string text) {
    FailureDetail detail;
    detail.BackendText = std::move(text);
    return Failure(request, FailureKind::InvalidRequest, detail);
  };
  url::URL parsed;
  try {
    parsed = url::ParseURL(request.URL);
  } catch (const url::URLParseError& error) {
    throw invalid(error.what());
  }
  if (parsed.Scheme != "http" && parsed.Scheme != "https") {
    FailureDetail detail;
    detail.Scheme = parsed.Scheme;
    throw Failure(request, FailureKind::UnsupportedScheme, detail);
  }
  if (parsed.Host.empty()) throw invalid("no Host in request URL");
  for (const Header& header : request.Headers) {
    if (!validHeaderName(header.Name)) throw invalid("invalid header field name " + text::Quote(header.Name));
    if (!validHeaderValue(header.Value)) throw invalid("invalid header field value for " + text::Quote(header.Name));
  }
}

ExchangeLimit LimitOf(const Request& request) {
  ExchangeLimit out;
  const std::optional<std::chrono::milliseconds>& limit = request.TimeLimit;
  if (request.Deadline != nullptr) {
    auto left = request.Deadline->Remaining();
    if (left <= platform::Deadline::Clock::Duration::zero()) throw Failure(request, FailureKind::DeadlineExceeded);
    auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left);
    if (!limit || leftMs <= *limit) {
      out.DeadlineBinds = true;
      out.Span = leftMs;
    }
  }
  if (!out.DeadlineBinds && limit) out.Span = std::max(*limit, std::chrono::milliseconds(1));
  return out;
}

}  // namespace http
