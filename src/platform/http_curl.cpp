/*
 * Runs HTTP exchanges over one reused libcurl handle and turns failures into worded exceptions.
 * send checks the URL and headers, works out the time limit, has configure set the options afresh
 * and runs the transfer; meanwhile libcurl calls the header, body and upload callbacks, which
 * share one Exchange on send's stack. Afterwards a parked exception comes before libcurl's result
 * code, then a reply is returned, and otherwise causeOf words the failure. A password in the URL's
 * user part is masked before the URL goes into the error text.
 */
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/environment.h"
#include "platform/http_transport.h"
#include "text/quoting.h"

namespace platform {

namespace {

struct EasyHandleCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
// Frees every node from the head on, so the owner must hold the head and not the node added last.
struct HeaderListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListCleanup>;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The scheme as a URL parser reads it: letters, then letters, digits, "+",
// "-" or "." up to the first ":". Anything else means there is none.
std::string schemeOf(std::string_view url) {
  for (std::size_t i = 0; i < url.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (std::isalpha(c)) continue;
    if (std::isdigit(c) || c == '+' || c == '-' || c == '.') {
      if (i == 0) return "";
      continue;
    }
    if (c == ':') return lowerCase(url.substr(0, i));
    return "";
  }
  return "";
}

// The authority of a hierarchical URL ("//" after the scheme), or nullopt.
std::optional<std::string_view> authorityOf(std::string_view url) {
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  return rest.substr(0, rest.find_first_of("/?#"));
}

bool hasHost(std::string_view url) {
  auto authority = authorityOf(url);
  if (!authority) return false;
  std::size_t at = authority->rfind('@');
  std::string_view host = at == std::string_view::npos ? *authority : authority->substr(at + 1);
  return !host.empty();
}

}  // namespace

// Replaces what stands between the first ":" of the user part and the last "@" with "***". A URL
// that lacks one of these parts comes back unchanged.
std::string RedactPassword(std::string_view url) {
  if (schemeOf(url).empty()) return std::string(url);
  auto authority = authorityOf(url);
  if (!authority) return std::string(url);
  std::size_t at = authority->rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  std::size_t colon = authority->substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(url);
  std::size_t start = static_cast<std::size_t>(authority->data() - url.data()) + colon + 1;
  std::size_t end = static_cast<std::size_t>(authority->data() - url.data()) + at;
  return std::string(url.substr(0, start)) + "***" + std::string(url.substr(end));
}



namespace {

// Header values may not carry line breaks or other controls: they would let
// a value (an API key, say) add headers of its own.
bool validHeaderValue(std::string_view value) {
  // Read as unsigned char, bytes from 0x80 up pass; as signed ones they would be below 0x20 and be
  // refused.
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

bool validHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    // The range test must come first: strchr also finds the terminating zero, but a zero byte has
    // been refused by then. "X-Key" passes, "X Key" and "X:Key" do not.
    if (c <= 0x20 || c >= 0x7f || std::strchr("\"(),/:;<=>?@[\\]{}", c) != nullptr) return false;
  }
  return true;
}

// Whole seconds are written as such: 30000 gives "30s", 1500 gives "1500ms".
std::string durationText(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + "s";
  return std::to_string(limit.count()) + "ms";
}

// What one exchange collects while libcurl runs its callbacks. Exceptions must
// not cross libcurl's C frames, so the callbacks park them here.
struct Exchange {
  // Borrowed from send's caller, as is the body it points to; both must last until the transfer
  // ends.
  const HTTPRequest* request = nullptr;
  HTTPResponse response;
  long blockStatus = 0;       // status of the header block being read
  bool blockHasLocation = false;
  bool finalHeadersSeen = false;  // the reply the caller gets has all its headers
  // Tells a stop that onHeader asked for from a real failure, since libcurl returns an error code
  // for both.
  bool stoppedAfterHeaders = false;
  std::exception_ptr failure;
};

// libcurl calls this once for each complete header line, the status line and the closing blank
// line included. A return value other than the length given makes it abort the transfer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
  auto& exchange = *static_cast<Exchange*>(context);
  std::size_t length = size * count;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  try {
    if (line.substr(0, 5) == "HTTP/") {
      // A status line opens a new block. What an interim 1xx reply or a followed redirect left
      // behind is dropped, so the caller sees the headers of the last reply only.
      exchange.response.headers.clear();
      exchange.blockHasLocation = false;
      exchange.blockStatus = 0;
      std::size_t space = line.find(' ');
      if (space != std::string_view::npos) {
        std::string_view code = line.substr(space + 1, 3);
        long status = 0;
        for (char c : code) {
          if (!std::isdigit(static_cast<unsigned char>(c))) break;
          status = status * 10 + (c - '0');
        }
        exchange.blockStatus = status;
      }
      return length;
    }
    if (line.empty()) {
      long status = exchange.blockStatus;
      // Decides whether this block belongs to the reply the caller gets. A 302 with a Location is
      // passed over when redirects are followed; the same 302 without a Location, or with
      // following off, is final. A 1xx block never is.
      bool followed = exchange.request->followRedirects && status >= 300 && status < 400 && exchange.blockHasLocation;
      if (status >= 200 && !followed) {
        exchange.finalHeadersSeen = true;
        exchange.response.status = status;
        // The flag has to be set before the abort, because send takes the resulting error code as
        // success on its strength.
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
    if (equalsIgnoringCase(name, "Location")) exchange.blockHasLocation = true;
    // Repeated names are kept as separate entries in the order they arrive.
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
    exchange.response.body.append(data, size * count);
    return size * count;
  } catch (...) {
    exchange.failure = std::current_exception();
    return 0;
  }
}

// Returning 0 tells libcurl that the upload is complete, so an exception needs the separate abort
// code; otherwise a body cut short would pass for a finished one.
std::size_t onUpload(char* buffer, std::size_t size, std::size_t count, void* context) {
  auto& exchange = *static_cast<Exchange*>(context);
  try {
    return exchange.request->body->read(buffer, size * count);
  } catch (...) {
    exchange.failure = std::current_exception();
    return CURL_READFUNC_ABORT;
  }
}

// libcurl calls this when it has to send the body again, for instance after a redirect. Only a
// return to the very start is supported, since rewind is all that is used here.
int onUploadSeek(void* context, curl_off_t offset, int origin) {
  auto& exchange = *static_cast<Exchange*>(context);
  if (offset != 0 || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  try {
    exchange.request->body->rewind();
    return CURL_SEEKFUNC_OK;
  } catch (...) {
    exchange.failure = std::current_exception();
    return CURL_SEEKFUNC_FAIL;
  }
}

// Lets a system message continue a sentence: "Connection refused" loses its capital, while "SSL
// error" keeps it because the second letter is a capital too.
std::string lowerFirst(std::string text) {
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      !std::isupper(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

// curl_easy_setopt is variadic and converts nothing, so T must be exactly the type the option
// expects: 1L rather than 1, and curl_off_t for the _LARGE options.
template <typename T>
void setOption(CURL* handle, CURLoption option, T value) {
  CURLcode code = curl_easy_setopt(handle, option, value);
  if (code != CURLE_OK) {
    throw std::runtime_error(std::string("HTTP client set-up failed: ") + curl_easy_strerror(code));
  }
}

#if defined(_WIN32)
// libcurl reports Winsock codes here. The common ones read as they do on
// other systems; the rest take the system's own text.
std::string systemErrorText(long osErrno) {
  switch (osErrno) {
    case WSAECONNREFUSED: return "connection refused";
    case WSAECONNRESET: return "connection reset by peer";
    case WSAECONNABORTED: return "software caused connection abort";
    case WSAETIMEDOUT: return "connection timed out";
    case WSAENETUNREACH: return "network is unreachable";
    case WSAEHOSTUNREACH: return "no route to host";
    case WSAENETDOWN: return "network is down";
    case WSAEADDRNOTAVAIL: return "cannot assign requested address";
    case WSAEACCES: return "permission denied";
    default: break;
  }
  std::string text = lowerFirst(std::system_category().message(static_cast<int>(osErrno)));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text;
}

// Schannel: SSL_CERT_FILE still names the trusted roots; it has no CA
// directory (one set fails every request), so SSL_CERT_DIR is not passed on.
// Revocation is checked where the lists can be reached: an offline machine
// must not fail every request.
void setTrustedRoots(CURL* h) {
  if (std::string file = GetEnv("SSL_CERT_FILE"); !file.empty()) setOption(h, CURLOPT_CAINFO, file.c_str());
  setOption(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
}
#else
std::string systemErrorText(long osErrno) {
  return lowerFirst(std::generic_category().message(static_cast<int>(osErrno)));
}

// libcurl does not read the standard overrides of the trusted roots itself.
void setTrustedRoots(CURL* h) {
  // libcurl copies string options, so the local strings may end right after the call. An empty
  // variable counts as unset and leaves libcurl's default in place.
  if (std::string file = GetEnv("SSL_CERT_FILE"); !file.empty()) setOption(h, CURLOPT_CAINFO, file.c_str());
  if (std::string dir = GetEnv("SSL_CERT_DIR"); !dir.empty()) setOption(h, CURLOPT_CAPATH, dir.c_str());
}
#endif

// The handle and the error buffer serve one exchange at a time, so calls to send on one object
// must not overlap.
class CurlTransport final : public HTTPTransport {
public:
  CurlTransport() : handle_(curl_easy_init()) {
    if (!handle_) throw std::runtime_error("cannot start the HTTP client");
  }

  HTTPResponse send(const HTTPRequest& request) override;

private:
  void configure(const HTTPRequest& request, Exchange& exchange, curl_slist* headers, long timeoutMs);
  std::string causeOf(CURLcode code, bool deadlineBinds,
                      std::optional<std::chrono::milliseconds> limit);

  // One handle for the whole run: libcurl keeps its connections open for reuse.
  std::unique_ptr<CURL, EasyHandleCleanup> handle_;
  // A member and not a local of configure: libcurl writes to it during the later transfer, and
  // causeOf reads it after that.
  char errorText_[CURL_ERROR_SIZE] = {};
};

// Sets all options anew, as the reset leaves none from the request before. The handle only points
// to exchange and headers, so send must keep both alive until curl_easy_perform has returned.
void CurlTransport::configure(const HTTPRequest& request, Exchange& exchange, curl_slist* headers, long timeoutMs) {
  CURL* h = handle_.get();
  curl_easy_reset(h);  // keeps the open connections
  // causeOf takes an empty text to mean that libcurl wrote nothing, so the last request's message
  // must go.
  errorText_[0] = '\0';
  setOption(h, CURLOPT_ERRORBUFFER, errorText_);
  setOption(h, CURLOPT_URL, request.url.c_str());
  // Keeps libcurl from using signals for its time-outs, which would act on the whole process.
  setOption(h, CURLOPT_NOSIGNAL, 1L);
  setOption(h, CURLOPT_PROTOCOLS_STR, "http,https");
  setOption(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  setOption(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  // causeOf names this number in its message; change both together.
  setOption(h, CURLOPT_MAXREDIRS, 10L);
  // Off by default, said here because it is what keeps the credential home.
  setOption(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
  // A proxy's reply to CONNECT would otherwise reach onHeader, where its 200 and blank line would
  // pass for the final headers.
  setOption(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // The first option checks the certificate's chain, the second that it was issued for this host;
  // either one alone does not prove who answers.
  setOption(h, CURLOPT_SSL_VERIFYPEER, 1L);
  setOption(h, CURLOPT_SSL_VERIFYHOST, 2L);
  setTrustedRoots(h);
  // Zero means no time limit to libcurl; send passes it only when there is neither a limit nor a
  // deadline.
  setOption(h, CURLOPT_TIMEOUT_MS, timeoutMs);
  setOption(h, CURLOPT_HTTPHEADER, headers);
  setOption(h, CURLOPT_HEADERFUNCTION, onHeader);
  setOption(h, CURLOPT_HEADERDATA, &exchange);
  setOption(h, CURLOPT_WRITEFUNCTION, onBody);
  setOption(h, CURLOPT_WRITEDATA, &exchange);

  if (request.method == "GET" && request.body == nullptr) {
    setOption(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "POST" || request.body != nullptr) {
    // A PUT with a body comes this way too: libcurl's POST does the upload, and
    // CURLOPT_CUSTOMREQUEST below replaces the method word.
    setOption(h, CURLOPT_POST, 1L);
    if (request.body != nullptr) {
      setOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
      setOption(h, CURLOPT_READFUNCTION, onUpload);
      setOption(h, CURLOPT_READDATA, &exchange);
      setOption(h, CURLOPT_SEEKFUNCTION, onUploadSeek);
      setOption(h, CURLOPT_SEEKDATA, &exchange);
    } else {
      // Without explicit empty data libcurl would read the body from its default source, standard
      // input.
      setOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      setOption(h, CURLOPT_POSTFIELDS, "");
    }
    // POST keeps libcurl's own rule for redirects (303, 301, 302 turn into GET).
    if (request.method != "POST") setOption(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // libcurl silently sends a request again when a reused connection dies
    // before any reply; a task submission must never go out twice.
    setOption(h, CURLOPT_FRESH_CONNECT, 1L);
  } else {
    setOption(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
}

// Reads the handle and errorText_ as the transfer left them, so it must run before the next
// configure resets both.
std::string CurlTransport::causeOf(CURLcode code, bool deadlineBinds,
                                   std::optional<std::chrono::milliseconds> limit) {
  CURL* h = handle_.get();
  std::string detail = errorText_[0] != '\0' ? std::string(errorText_) : curl_easy_strerror(code);
  long osErrno = 0;
  curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      // deadlineBinds tells which of the two limits was handed to libcurl. With a limit of 30000
      // ms of the request's own, the text ends in "after 30s".
      if (deadlineBinds || !limit) return std::string(DeadlineExceededText);
      return "request timed out after " + durationText(*limit);
    case CURLE_COULDNT_CONNECT: {
      // libcurl's text names the address it tried: "Failed to connect to HOST port N after ...".
      std::string where = "connect";
      std::size_t to = detail.find("connect to ");
      // Skips the 7 letters of "connect", which where already holds. From "Failed to connect to h
      // port 443 after 5 ms" the piece " to h port 443" is copied, giving "connect to h port 443".
      // If the text has another form, where stays "connect".
      if (to != std::string::npos) to += 7;
      std::size_t port = detail.find(" port ", to == std::string::npos ? 0 : to);
      if (to != std::string::npos && port != std::string::npos) {
        std::size_t end = detail.find_first_not_of("0123456789", port + 6);
        where += detail.substr(to, (end == std::string::npos ? detail.size() : end) - to);
      }
      return where + ": " + (osErrno != 0 ? systemErrorText(osErrno) : lowerFirst(detail));
    }
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return lowerFirst(detail);
    case CURLE_TOO_MANY_REDIRECTS:
      return "stopped after 10 redirects";
    case CURLE_UNSUPPORTED_PROTOCOL: {
      // Only a redirect gets here: the first URL's scheme is checked before.
      std::string_view text = detail;
      std::size_t open = text.find('"');
      // A missing first quote carries npos over to close, so the one test below covers both.
      std::size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
      if (close != std::string_view::npos) {
        return "unsupported protocol scheme " + text::Quote(lowerCase(text.substr(open + 1, close - open - 1)));
      }
      return lowerFirst(detail);
    }
    case CURLE_PEER_FAILED_VERIFICATION:
      return "TLS certificate verification failed: " + detail;
    case CURLE_SSL_CONNECT_ERROR:
      return "TLS handshake failed: " + detail;
    case CURLE_GOT_NOTHING:
      return "the server closed the connection without a reply";
    case CURLE_WEIRD_SERVER_REPLY:
      return "malformed HTTP reply: " + detail;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return osErrno != 0 ? lowerFirst(detail) + ": " + systemErrorText(osErrno) : lowerFirst(detail);
    default:
      return lowerFirst(detail);
  }
}

// Throws TransportError when the exchange fails before the final headers are complete and
// ResponseReadError when it fails after them; an exception from a callback passes through
// unchanged. The URL, header and deadline checks come before any network traffic.
HTTPResponse CurlTransport::send(const HTTPRequest& request) {
  // Only builds the exception, so that each caller's throw stays visible. The bare cause is handed
  // over beside the full text.
  auto fail = [&](const std::string& cause) {
    return TransportError(TransportErrorText(request.method, request.url, cause), cause);
  };

  std::string scheme = schemeOf(request.url);
  if (scheme != "http" && scheme != "https") throw fail("unsupported protocol scheme " + text::Quote(scheme));
  if (!hasHost(request.url)) throw fail("no Host in request URL");

  HeaderList headers;
  auto add = [&](const std::string& line) {
    curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
    // The list built so far still belongs to headers and is freed as the exception leaves.
    if (extended == nullptr) throw std::bad_alloc();
    if (!headers) headers.reset(extended);  // later appends keep the same head
  };
  for (const HTTPHeader& header : request.headers) {
    if (!validHeaderName(header.name)) throw fail("invalid header field name " + text::Quote(header.name));
    // The text names the header but not its value, which may be a credential.
    if (!validHeaderValue(header.value)) throw fail("invalid header field value for " + text::Quote(header.name));
    // "Name;" is libcurl's way of sending a header with an empty value.
    add(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  // libcurl would add these on its own; the service gets only what we set.
  add("Expect:");
  // A name and colon with nothing after it removes libcurl's own header, whereas the "Name;" form
  // above sends one that is empty.
  add("Accept:");

  // The exchange gets the smaller of its own limit and what the deadline leaves.
  std::optional<std::chrono::milliseconds> limit = request.timeLimit;
  bool deadlineBinds = false;
  long timeoutMs = 0;
  if (request.deadline != nullptr) {
    auto left = request.deadline->remaining();
    if (left <= Deadline::Clock::duration::zero()) throw fail(std::string(DeadlineExceededText));
    // Rounded up, because 0.4 ms cut down to 0 would switch the time limit off.
    auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left);
    // With a limit of 30000 ms and 12000 ms left the deadline binds; with 45000 ms left the limit
    // does. A tie goes to the deadline.
    if (!limit || leftMs <= *limit) {
      deadlineBinds = true;
      timeoutMs = static_cast<long>(leftMs.count());
    }
  }
  // A limit of zero or less becomes 1 ms, as libcurl would read 0 as unlimited.
  if (!deadlineBinds && limit) timeoutMs = static_cast<long>(std::max<std::int64_t>(limit->count(), 1));

  Exchange exchange;
  exchange.request = &request;
  // The body may have been read by an earlier send, and this one must start at its first byte.
  if (request.body != nullptr) request.body->rewind();
  configure(request, exchange, headers.get(), timeoutMs);
  CURLcode code = curl_easy_perform(handle_.get());
  // The handle lets go of the buffer, but the text in it stays for causeOf.
  curl_easy_setopt(handle_.get(), CURLOPT_ERRORBUFFER, nullptr);

  // Has to come first: the exception is what made libcurl abort, so the result code would name
  // only the abort.
  if (exchange.failure) std::rethrow_exception(exchange.failure);
  if (code == CURLE_OK || exchange.stoppedAfterHeaders) {
    // After a stop at the headers onHeader has already stored the status, and code holds the error
    // its 0 caused.
    if (code == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
      exchange.response.status = status;
    }
    // A member of a local is not moved implicitly; without std::move the whole body would be
    // copied.
    return std::move(exchange.response);
  }
  std::string cause = causeOf(code, deadlineBinds, limit);
  // The server did answer here, so the caller can tell a reply that broke off from a request that
  // got none.
  if (exchange.finalHeadersSeen) {
    throw ResponseReadError("reading the reply body of " +
                            TransportErrorText(request.method, request.url, cause));
  }
  throw fail(cause);
}

}  // namespace

// Each transport has its own handle, and so its own kept connections.
std::unique_ptr<HTTPTransport> NewHTTPTransport() { return std::make_unique<CurlTransport>(); }

// "GET" becomes "Get" and "delete" becomes "Delete".
std::string MethodForErrorText(std::string_view method) {
  std::string out = lowerCase(method);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

// The password is masked before quoting, since RedactPassword needs the URL in its plain form to
// find its parts.
std::string TransportErrorText(std::string_view method, std::string_view url, std::string_view cause) {
  return MethodForErrorText(method) + " " + text::Quote(RedactPassword(url)) + ": " + std::string(cause);
}

}  // namespace platform
