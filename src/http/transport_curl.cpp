#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "http/connect_address.h"
#include "http/errors.h"
#include "http/proxy_environment.h"
#include "http/request_checks.h"
#include "http/transport.h"
#include "http/transport_curl_system.h"
#include "text/ascii_case.h"
#include "url/url.h"

namespace http {

namespace {

struct EasyHandleCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListCleanup>;

// What one exchange collects while libcurl runs its callbacks. Exceptions must
// not cross libcurl's C frames, so the callbacks park them here.
struct Exchange {
  const http::Request* Request = nullptr;
  http::Response Response;
  int BlockStatus = 0;  // status of the header block being read
  bool BlockHasLocation = false;
  std::optional<std::uint64_t> BlockLength;  // Content-Length of the header block being read
  bool FinalHeadersSeen = false;             // the reply the caller gets has all its headers
  bool StoppedAfterHeaders = false;
  std::uint64_t HeaderBytes = 0;  // of every header line of this hop, interim replies' too
  bool HeadersTooLarge = false;   // over MaxReplyHeaderSize: the transfer was stopped
  bool BodyTooLarge = false;      // over MaxReplyBodySize: the transfer was stopped
  std::exception_ptr Failure;
};

// The statuses whose Location is followed; a 300 or 304 is an answer of its own.
bool isFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A stated body length is not taken on trust: the body grows with what
// arrives, and only a small first piece is reserved before a byte does.
constexpr std::uint64_t maxReservation = 64 * 1024;

std::optional<std::uint64_t> parseLength(std::string_view value) {
  std::uint64_t length = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (error != std::errc() || end != value.data() + value.size() || value.empty()) return std::nullopt;
  return length;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
  auto& exchange = *static_cast<Exchange*>(context);
  std::size_t length = size * count;
  exchange.HeaderBytes += length;
  if (exchange.HeaderBytes > MaxReplyHeaderSize) {
    exchange.HeadersTooLarge = true;
    return 0;  // ends the transfer
  }
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  try {
    if (line.substr(0, 5) == "HTTP/") {
      exchange.Response.Headers.clear();
      exchange.BlockHasLocation = false;
      exchange.BlockLength.reset();
      exchange.BlockStatus = 0;
      std::size_t space = line.find(' ');
      if (space != std::string_view::npos) {
        std::string_view code = line.substr(space + 1, 3);
        int status = 0;
        for (char c : code) {
          if (!std::isdigit(static_cast<unsigned char>(c))) break;
          status = status * 10 + (c - '0');
        }
        exchange.BlockStatus = status;
      }
      return length;
    }
    if (line.empty()) {
      int status = exchange.BlockStatus;
      bool followed = exchange.Request->FollowRedirects && isFollowedRedirect(status) && exchange.BlockHasLocation;
      if (status >= 200 && !followed) {
        exchange.FinalHeadersSeen = true;
        exchange.Response.Status = status;
        if (!exchange.Request->ReadBody) {
          exchange.StoppedAfterHeaders = true;
          return 0;  // ends the transfer; the body is not wanted
        }
      }
      return length;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (text::EqualASCIIFold(name, "Location")) exchange.BlockHasLocation = true;
    if (text::EqualASCIIFold(name, "Content-Length")) exchange.BlockLength = parseLength(value);
    exchange.Response.Headers.push_back({std::string(name), std::string(value)});
    return length;
  } catch (...) {
    exchange.Failure = std::current_exception();
    return 0;
  }
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto& exchange = *static_cast<Exchange*>(context);
  try {
    std::string& body = exchange.Response.Body;
    // What libcurl hands over is already decoded: the limit is on that.
    if (size * count > MaxReplyBodySize - body.size()) {
      exchange.BodyTooLarge = true;
      return 0;  // ends the transfer
    }
    if (body.empty() && exchange.FinalHeadersSeen && exchange.BlockLength) {
      body.reserve(static_cast<std::size_t>(std::min(*exchange.BlockLength, maxReservation)));
    }
    body.append(data, size * count);
    return size * count;
  } catch (...) {
    exchange.Failure = std::current_exception();
    return 0;
  }
}

std::size_t onUpload(char* buffer, std::size_t size, std::size_t count, void* context) {
  auto& exchange = *static_cast<Exchange*>(context);
  try {
    return exchange.Request->Body->Read(buffer, size * count);
  } catch (...) {
    exchange.Failure = std::current_exception();
    return CURL_READFUNC_ABORT;
  }
}

int onUploadSeek(void* context, curl_off_t offset, int origin) {
  auto& exchange = *static_cast<Exchange*>(context);
  if (offset != 0 || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  try {
    exchange.Request->Body->Rewind();
    return CURL_SEEKFUNC_OK;
  } catch (...) {
    exchange.Failure = std::current_exception();
    return CURL_SEEKFUNC_FAIL;
  }
}

class CurlTransport final : public Transport {
 public:
  CurlTransport() : handle_(curl_easy_init()) {
    if (!handle_) throw std::runtime_error("cannot start the HTTP client");
  }

  Response Send(const Request& request) override;

 private:
  // One exchange of hop, without following redirects; next is set to where a
  // followed redirect points. Failures are named after the original request.
  Response sendOnce(const Request& original, const Request& hop, const ExchangeLimit& limit,
                    std::chrono::steady_clock::time_point started, std::optional<std::string>& next);
  void configure(const Request& request, Exchange& exchange, curl_slist* headers, long timeoutMs);
  // libcurl's result as one of the shared failure kinds, with what the cause text needs.
  std::pair<FailureKind, FailureDetail> failureOf(CURLcode code, const Exchange& exchange, const ExchangeLimit& limit,
                                                  const std::optional<std::chrono::milliseconds>& timeLimit);

  // One handle for the whole run: libcurl keeps its connections open for reuse.
  std::unique_ptr<CURL, EasyHandleCleanup> handle_;
  char errorText_[CURL_ERROR_SIZE] = {};
  PeerCheck peerCheck_;
};

template <typename T>
void setOption(CURL* handle, CURLoption option, T value) {
  CURLcode code = curl_easy_setopt(handle, option, value);
  if (code != CURLE_OK) {
    throw std::runtime_error(std::string("HTTP client set-up failed: ") + curl_easy_strerror(code));
  }
}

void CurlTransport::configure(const Request& request, Exchange& exchange, curl_slist* headers, long timeoutMs) {
  CURL* h = handle_.get();
  curl_easy_reset(h);  // keeps the open connections
  errorText_[0] = '\0';
  setOption(h, CURLOPT_ERRORBUFFER, errorText_);
  setOption(h, CURLOPT_URL, request.URL.c_str());
  setOption(h, CURLOPT_NOSIGNAL, 1L);
  setOption(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Send() follows redirects itself: libcurl would follow a 300 or 304 too.
  setOption(h, CURLOPT_FOLLOWLOCATION, 0L);
  // The path goes out as built: "." and ".." segments are not removed.
  setOption(h, CURLOPT_PATH_AS_IS, 1L);
  setOption(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  setOption(h, CURLOPT_SSL_VERIFYPEER, 1L);
  setOption(h, CURLOPT_SSL_VERIFYHOST, 2L);
  peerCheck_ = {};
  SetTrustedRoots(h, request.URL, peerCheck_);
  setOption(h, CURLOPT_TIMEOUT_MS, timeoutMs);
  setOption(h, CURLOPT_HTTPHEADER, headers);
  setOption(h, CURLOPT_HEADERFUNCTION, onHeader);
  setOption(h, CURLOPT_HEADERDATA, &exchange);
  setOption(h, CURLOPT_WRITEFUNCTION, onBody);
  setOption(h, CURLOPT_WRITEDATA, &exchange);

  if (request.Method == "GET" && request.Body == nullptr) {
    setOption(h, CURLOPT_HTTPGET, 1L);
  } else if (request.Method == "POST" || request.Body != nullptr) {
    setOption(h, CURLOPT_POST, 1L);
    if (request.Body != nullptr) {
      setOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body->Size()));
      setOption(h, CURLOPT_READFUNCTION, onUpload);
      setOption(h, CURLOPT_READDATA, &exchange);
      setOption(h, CURLOPT_SEEKFUNCTION, onUploadSeek);
      setOption(h, CURLOPT_SEEKDATA, &exchange);
    } else {
      setOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      setOption(h, CURLOPT_POSTFIELDS, "");
    }
    if (request.Method != "POST") setOption(h, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
    // libcurl silently sends a request again when a reused connection dies
    // before any reply; a task submission must never go out twice.
    setOption(h, CURLOPT_FRESH_CONNECT, 1L);
  } else {
    setOption(h, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  }
}

// What a failed connect tried to reach, by the port libcurl says it tried last.
std::string connectAddressOf(CURL* h, const url::URL& last) {
  std::optional<long> triedPort;
  if (long port = 0; curl_easy_getinfo(h, CURLINFO_PRIMARY_PORT, &port) == CURLE_OK) triedPort = port;
  return ConnectAddress(last, ProxyFor(last), triedPort);
}

std::pair<FailureKind, FailureDetail> CurlTransport::failureOf(
    CURLcode code, const Exchange& exchange, const ExchangeLimit& limit,
    const std::optional<std::chrono::milliseconds>& timeLimit) {
  CURL* h = handle_.get();
  FailureDetail detail;
  detail.BackendText = errorText_[0] != '\0' ? std::string(errorText_) : curl_easy_strerror(code);
  long osErrno = 0;
  if (curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK && osErrno != 0) {
    detail.OSError = SocketError(osErrno);
  }
  // The URL of the last hop (after redirects), for the address or scheme it failed on.
  std::optional<url::URL> last;
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
    try {
      last = url::ParseURL(effective);
    } catch (const url::URLParseError&) {
      // Nothing more exact to say than libcurl's own words.
    }
  }
  if (code == CURLE_ABORTED_BY_CALLBACK && !peerCheck_.Refusal.empty()) {
    detail.BackendText = peerCheck_.Refusal;
    return {FailureKind::TLSVerification, detail};
  }
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      if (limit.DeadlineBinds || !timeLimit) return {FailureKind::DeadlineExceeded, detail};
      detail.TimeLimit = timeLimit;
      return {FailureKind::TimedOut, detail};
    case CURLE_COULDNT_CONNECT:
      if (last && !last->Host.empty()) detail.Address = connectAddressOf(h, *last);
      return {FailureKind::ConnectFailed, detail};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {FailureKind::NameResolution, detail};
    case CURLE_TOO_MANY_REDIRECTS:
      return {FailureKind::TooManyRedirects, detail};
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Every URL sent is checked before, so this is about the scheme only as
      // a last resort. libcurl names a reply that is not HTTP this way too (a
      // status line it cannot read, HTTP/0.9, another protocol), in words of
      // its own that differ between versions.
      if (last && last->Scheme != "http" && last->Scheme != "https") {
        detail.Scheme = last->Scheme;
        return {FailureKind::UnsupportedScheme, detail};
      }
      return {FailureKind::MalformedReply, detail};
    // A header line over libcurl's limit: CURLE_TOO_LARGE from 8.6 on, out of
    // memory before. Its own allocations failing is the rarer cause of the
    // latter, and ours are rethrown before.
    case CURLE_OUT_OF_MEMORY:
#if LIBCURL_VERSION_NUM >= 0x080600
    case CURLE_TOO_LARGE:
#endif
      if (!exchange.FinalHeadersSeen) return {FailureKind::HeaderTooLarge, detail};
      return {FailureKind::Other, detail};
    case CURLE_PEER_FAILED_VERIFICATION:
      return {FailureKind::TLSVerification, detail};
    case CURLE_SSL_CONNECT_ERROR:
      return {FailureKind::TLSHandshake, detail};
    case CURLE_GOT_NOTHING:
      return {FailureKind::NoReply, detail};
    case CURLE_WEIRD_SERVER_REPLY:
      return {FailureKind::MalformedReply, detail};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return {FailureKind::ConnectionLost, detail};
    default:
      return {FailureKind::Other, detail};
  }
}

// scheme://host:port of a URL, in lower case with the scheme's port filled in.
std::string originOf(const url::URL& where) {
  std::string host = url::Hostname(where);
  for (char& c : host) c = text::ASCIILower(c);
  std::string port = url::Port(where);
  if (port.empty()) port = where.Scheme == "https" ? "443" : "80";
  return where.Scheme + "://" + host + ":" + port;
}

// The request that follows a redirect of hop (a followed status) to next.
Request redirected(const Request& original, const Request& hop, int status, const std::string& next,
                   const url::URL& nextURL) {
  Request follow = hop;
  follow.URL = next;
  // 301, 302 and 303 turn anything but GET and HEAD into a GET without a body;
  // 307 and 308 send the same request again.
  if (status != 307 && status != 308 && hop.Method != "GET" && hop.Method != "HEAD") {
    follow.Method = "GET";
    follow.Body = nullptr;
  }
  // The credential goes only to the origin it was given for.
  const bool home = originOf(nextURL) == originOf(url::ParseURL(original.URL));
  follow.Headers.clear();
  for (const Header& header : original.Headers) {
    if (!home && text::EqualASCIIFold(header.Name, "Authorization")) continue;
    follow.Headers.push_back(header);
  }
  return follow;
}

Response CurlTransport::Send(const Request& request) {
  CheckRequest(request);
  const ExchangeLimit limit = LimitOf(request);
  const auto started = std::chrono::steady_clock::now();

  // Redirects are followed here, not by libcurl: it would follow a 300 or 304 as well.
  Request hop = request;
  for (int redirects = 0;; ++redirects) {
    std::optional<std::string> next;
    Response response = sendOnce(request, hop, limit, started, next);
    if (!next) return response;
    if (redirects == MaxRedirects) throw Failure(request, FailureKind::TooManyRedirects);
    url::URL nextURL;
    try {
      nextURL = url::ParseURL(*next);
    } catch (const url::URLParseError& error) {
      FailureDetail detail;
      detail.BackendText = error.what();
      throw Failure(request, FailureKind::InvalidRequest, detail);
    }
    if (nextURL.Scheme != "http" && nextURL.Scheme != "https") {
      FailureDetail detail;
      detail.Scheme = nextURL.Scheme;
      throw Failure(request, FailureKind::UnsupportedScheme, detail);
    }
    hop = redirected(request, hop, response.Status, *next, nextURL);
  }
}

Response CurlTransport::sendOnce(const Request& original, const Request& hop, const ExchangeLimit& limit,
                                 std::chrono::steady_clock::time_point started, std::optional<std::string>& next) {
  HeaderList headers;
  auto add = [&](const std::string& line) {
    curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
    if (extended == nullptr) throw std::bad_alloc();
    if (!headers) headers.reset(extended);  // later appends keep the same head
  };
  for (const Header& header : hop.Headers) {
    // "Name;" is libcurl's way of sending a header with an empty value.
    add(header.Value.empty() ? header.Name + ";" : header.Name + ": " + header.Value);
  }
  // libcurl would add these on its own; the service gets only what we set.
  add("Expect:");
  add("Accept:");

  // The limit covers every hop: each gets what the earlier ones left.
  long timeoutMs = 0;
  if (limit.Span.count() > 0) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // A long has 32 bits on some systems; a longer span is no limit in practice.
    // Zero would mean no limit to libcurl: a spent limit still gets a millisecond.
    timeoutMs = static_cast<long>(std::clamp<std::int64_t>((limit.Span - elapsed).count(), 1, LONG_MAX));
  }

  Exchange exchange;
  exchange.Request = &hop;
  if (hop.Body != nullptr) hop.Body->Rewind();
  configure(hop, exchange, headers.get(), timeoutMs);
  if (!peerCheck_.Refusal.empty()) {
    FailureDetail detail;
    detail.BackendText = peerCheck_.Refusal;
    throw Failure(original, FailureKind::TLSVerification, detail);
  }
  CURLcode code = curl_easy_perform(handle_.get());
  curl_easy_setopt(handle_.get(), CURLOPT_ERRORBUFFER, nullptr);

  if (exchange.Failure) std::rethrow_exception(exchange.Failure);
  if (exchange.BodyTooLarge) throw BodyTooLarge(original);
  if (exchange.HeadersTooLarge) throw Failure(original, FailureKind::HeaderTooLarge);
  if (code == CURLE_OK || exchange.StoppedAfterHeaders) {
    if (code == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
      exchange.Response.Status = static_cast<int>(status);
      char* location = nullptr;
      if (hop.FollowRedirects && isFollowedRedirect(exchange.Response.Status) &&
          curl_easy_getinfo(handle_.get(), CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
        next = location;
      }
    }
    return std::move(exchange.Response);
  }
  auto [kind, detail] = failureOf(code, exchange, limit, original.TimeLimit);
  if (exchange.FinalHeadersSeen) throw ReadFailure(original, kind, detail);
  throw Failure(original, kind, detail);
}

}  // namespace

std::unique_ptr<Transport> NewTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace http
