#include "http/transport_curl_system.h"

#include <winsock2.h>

#include <string>
#include <system_error>

#include "platform/environment.h"

namespace http {

void setTrustedRoots(CURL* handle) {
  // Schannel: SSL_CERT_FILE still names the trusted roots; it has no CA
  // directory (one set fails every request), so SSL_CERT_DIR is not passed on.
  if (std::string file = platform::GetEnv("SSL_CERT_FILE"); !file.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, file.c_str());
  }
  // Revocation is checked where the lists can be reached: an offline machine
  // must not fail every request.
  curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
}

namespace {

struct SocketFailure {
  long code;
  std::errc condition;
  const char* text;  // as the C library of other systems words it
};

// Winsock codes of the common failures. The C runtime here has no words for
// the socket error numbers, so the texts are kept here.
constexpr SocketFailure socketFailures[] = {
    {WSAECONNREFUSED, std::errc::connection_refused, "connection refused"},
    {WSAECONNRESET, std::errc::connection_reset, "connection reset by peer"},
    {WSAECONNABORTED, std::errc::connection_aborted, "software caused connection abort"},
    {WSAETIMEDOUT, std::errc::timed_out, "connection timed out"},
    {WSAENETUNREACH, std::errc::network_unreachable, "network is unreachable"},
    {WSAEHOSTUNREACH, std::errc::host_unreachable, "no route to host"},
    {WSAENETDOWN, std::errc::network_down, "network is down"},
    {WSAEADDRNOTAVAIL, std::errc::address_not_available, "cannot assign requested address"},
    {WSAEACCES, std::errc::permission_denied, "permission denied"},
};

const SocketFailure* findFailure(long code) {
  for (const SocketFailure& failure : socketFailures) {
    if (failure.code == code) return &failure;
  }
  return nullptr;
}

// Winsock codes that compare equal to their std::errc and read as elsewhere;
// any other code keeps the system's own text.
class SocketErrorCategory : public std::error_category {
public:
  const char* name() const noexcept override { return "winsock"; }
  std::string message(int code) const override {
    if (const SocketFailure* failure = findFailure(code)) return failure->text;
    return std::system_category().message(code);
  }
  std::error_condition default_error_condition(int code) const noexcept override {
    if (const SocketFailure* failure = findFailure(code)) return std::make_error_condition(failure->condition);
    return std::system_category().default_error_condition(code);
  }
};

const std::error_category& socketCategory() {
  static const SocketErrorCategory category;
  return category;
}

}  // namespace

std::error_code socketError(long osErrno) { return std::error_code(static_cast<int>(osErrno), socketCategory()); }

}  // namespace http
