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
  const Request* request = nullptr;
  Response response;
  int blockStatus = 0;  // status of the header block being read
  bool blockHasLocation = false;
  std::optional<std::uint64_t> blockLength;  // Content-Length of the header block being read
  bool finalHeadersSeen = false;             // the reply the caller gets has all its headers
  bool stoppedAfterHeaders = false;
  std::exception_ptr failure;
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
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  try {
    if (line.substr(0, 5) == "HTTP/") {
      exchange.response.headers.clear();
      exchange.blockHasLocation = false;
      exchange.blockLength.reset();
      exchange.blockStatus = 0;
      std::size_t space = line.find(' ');
      if (space != std::string_view::npos) {
        std::string_view code = line.substr(space + 1, 3);
        int status = 0;
        for (char c : code) {
          if (!std::isdigit(static_cast<unsigned char>(c))) break;
          status = status * 10 + (c - '0');
        }
        exchange.blockStatus = status;
      }
      return length;
    }
    if (line.empty()) {
      int status = exchange.blockStatus;
      bool followed = exchange.request->followRedirects && isFollowedRedirect(status) && exchange.blockHasLocation;
      if (status >= 200 && !followed) {
        exchange.finalHeadersSeen = true;
        exchange.response.status = status;
        if (!exchange.request->readBody) {
          exchange.stoppedAfterHeaders = true;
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
    if (text::EqualASCIIFold(name, "Location")) exchange.blockHasLocation = true;
    if (text::EqualASCIIFold(name, "Content-Length")) exchange.blockLength = parseLength(value);
    exchange.response.headers.push_back({std::string(name), std::string(value)});
    return length;
  } catch (...) {
    exchange.failure = std::current_exception();
    return 0;
  }
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto& exchange = *static_cast<Exchange*>(context);
  try {
    std::string& body = exchange.response.body;
    if (body.empty() && exchange.finalHeadersSeen && exchange.blockLength) {
      body.reserve(static_cast<std::size_t>(std::min(*exchange.blockLength, maxReservation)));
    }
    body.append(data, size * count);
    return size * count;
  } catch (...) {
    exchange.failure = std::current_exception();
    return 0;
  }
}

std::size_t onUpload(char* buffer, std::size_t size, std::size_t count, void* context) {
  auto& exchange = *static_cast<Exchange*>(context);
  try {
    return exchange.request->body->Read(buffer, size * count);
  } catch (...) {
    exchange.failure = std::current_exception();
    return CURL_READFUNC_ABORT;
  }
}

int onUploadSeek(void* context, curl_off_t offset, int origin) {
  auto& exchange = *static_cast<Exchange*>(context);
  if (offset != 0 || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  try {
    exchange.request->body->Rewind();
    return CURL_SEEKFUNC_OK;
  } catch (...) {
    exchange.failure = std::current_exception();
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
  std::pair<FailureKind, FailureDetail> failureOf(CURLcode code, const ExchangeLimit& limit,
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
  setOption(h, CURLOPT_URL, request.url.c_str());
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
  SetTrustedRoots(h, request.url, peerCheck_);
  setOption(h, CURLOPT_TIMEOUT_MS, timeoutMs);
  setOption(h, CURLOPT_HTTPHEADER, headers);
  setOption(h, CURLOPT_HEADERFUNCTION, onHeader);
  setOption(h, CURLOPT_HEADERDATA, &exchange);
  setOption(h, CURLOPT_WRITEFUNCTION, onBody);
  setOption(h, CURLOPT_WRITEDATA, &exchange);

  if (request.method == "GET" && request.body == nullptr) {
    setOption(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "POST" || request.body != nullptr) {
    setOption(h, CURLOPT_POST, 1L);
    if (request.body != nullptr) {
      setOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->Size()));
      setOption(h, CURLOPT_READFUNCTION, onUpload);
      setOption(h, CURLOPT_READDATA, &exchange);
      setOption(h, CURLOPT_SEEKFUNCTION, onUploadSeek);
      setOption(h, CURLOPT_SEEKDATA, &exchange);
    } else {
      setOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      setOption(h, CURLOPT_POSTFIELDS, "");
    }
    if (request.method != "POST") setOption(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // libcurl silently sends a request again when a reused connection dies
    // before any reply; a task submission must never go out twice.
    setOption(h, CURLOPT_FRESH_CONNECT, 1L);
  } else {
    setOption(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
}

// "<host> port <n>" of the URL libcurl worked on last, as its own connect error names it.
std::string addressOf(const url::URL& last) {
  std::string port = url::Port(last);
  if (port.empty()) port = last.scheme == "https" ? "443" : "80";
  return url::Hostname(last) + " port " + port;
}

// What a failed connect tried to reach: the proxy the environment names for
// the URL, when the port libcurl last tried is the proxy's (a refused proxy
// is not the service being down), else the URL's own host.
std::string connectAddressOf(CURL* h, const url::URL& last) {
  if (const std::optional<ProxyAddress> proxy = ProxyFor(last)) {
    // A failed connect may leave no port: older libcurl says 0, newer -1.
    long triedPort = 0;
    if (curl_easy_getinfo(h, CURLINFO_PRIMARY_PORT, &triedPort) != CURLE_OK || triedPort <= 0 ||
        std::to_string(triedPort) == proxy->port) {
      return "proxy " + proxy->host + " port " + proxy->port;
    }
  }
  return addressOf(last);
}

std::pair<FailureKind, FailureDetail> CurlTransport::failureOf(
    CURLcode code, const ExchangeLimit& limit, const std::optional<std::chrono::milliseconds>& timeLimit) {
  CURL* h = handle_.get();
  FailureDetail detail;
  detail.backendText = errorText_[0] != '\0' ? std::string(errorText_) : curl_easy_strerror(code);
  long osErrno = 0;
  if (curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK && osErrno != 0) {
    detail.osError = SocketError(osErrno);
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
  if (code == CURLE_ABORTED_BY_CALLBACK && !peerCheck_.refusal.empty()) {
    detail.backendText = peerCheck_.refusal;
    return {FailureKind::TLSVerification, detail};
  }
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      if (limit.deadlineBinds || !timeLimit) return {FailureKind::DeadlineExceeded, detail};
      detail.timeLimit = timeLimit;
      return {FailureKind::TimedOut, detail};
    case CURLE_COULDNT_CONNECT:
      if (last && !last->host.empty()) detail.address = connectAddressOf(h, *last);
      return {FailureKind::ConnectFailed, detail};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {FailureKind::NameResolution, detail};
    case CURLE_TOO_MANY_REDIRECTS:
      return {FailureKind::TooManyRedirects, detail};
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Every URL sent is checked before; this is only a last resort.
      if (last && !last->scheme.empty()) detail.scheme = last->scheme;
      return {FailureKind::UnsupportedScheme, detail};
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
  if (port.empty()) port = where.scheme == "https" ? "443" : "80";
  return where.scheme + "://" + host + ":" + port;
}

// The request that follows a redirect of hop (a followed status) to next.
Request redirected(const Request& original, const Request& hop, int status, const std::string& next,
                   const url::URL& nextURL) {
  Request follow = hop;
  follow.url = next;
  // 301, 302 and 303 turn anything but GET and HEAD into a GET without a body;
  // 307 and 308 send the same request again.
  if (status != 307 && status != 308 && hop.method != "GET" && hop.method != "HEAD") {
    follow.method = "GET";
    follow.body = nullptr;
  }
  // The credential goes only to the origin it was given for.
  const bool home = originOf(nextURL) == originOf(url::ParseURL(original.url));
  follow.headers.clear();
  for (const Header& header : original.headers) {
    if (!home && text::EqualASCIIFold(header.name, "Authorization")) continue;
    follow.headers.push_back(header);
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
      detail.backendText = error.what();
      throw Failure(request, FailureKind::InvalidRequest, detail);
    }
    if (nextURL.scheme != "http" && nextURL.scheme != "https") {
      FailureDetail detail;
      detail.scheme = nextURL.scheme;
      throw Failure(request, FailureKind::UnsupportedScheme, detail);
    }
    hop = redirected(request, hop, response.status, *next, nextURL);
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
  for (const Header& header : hop.headers) {
    // "Name;" is libcurl's way of sending a header with an empty value.
    add(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  // libcurl would add these on its own; the service gets only what we set.
  add("Expect:");
  add("Accept:");

  // The limit covers every hop: each gets what the earlier ones left.
  long timeoutMs = 0;
  if (limit.span.count() > 0) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // A long has 32 bits on some systems; a longer span is no limit in practice.
    // Zero would mean no limit to libcurl: a spent limit still gets a millisecond.
    timeoutMs = static_cast<long>(std::clamp<std::int64_t>((limit.span - elapsed).count(), 1, LONG_MAX));
  }

  Exchange exchange;
  exchange.request = &hop;
  if (hop.body != nullptr) hop.body->Rewind();
  configure(hop, exchange, headers.get(), timeoutMs);
  CURLcode code = curl_easy_perform(handle_.get());
  curl_easy_setopt(handle_.get(), CURLOPT_ERRORBUFFER, nullptr);

  if (exchange.failure) std::rethrow_exception(exchange.failure);
  if (code == CURLE_OK || exchange.stoppedAfterHeaders) {
    if (code == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
      exchange.response.status = static_cast<int>(status);
      char* location = nullptr;
      if (hop.followRedirects && isFollowedRedirect(exchange.response.status) &&
          curl_easy_getinfo(handle_.get(), CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
        next = location;
      }
    }
    return std::move(exchange.response);
  }
  auto [kind, detail] = failureOf(code, limit, original.timeLimit);
  if (exchange.finalHeadersSeen) throw ReadFailure(original, kind, detail);
  throw Failure(original, kind, detail);
}

}  // namespace

std::unique_ptr<Transport> NewTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace http
