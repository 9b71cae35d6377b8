#include "http/transport_curl_system.h"

#include <winsock2.h>

#include <string>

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

std::error_code socketError(long osErrno) {
  // Winsock codes: the common ones read as they do on other systems.
  switch (osErrno) {
    case WSAECONNREFUSED: return std::make_error_code(std::errc::connection_refused);
    case WSAECONNRESET: return std::make_error_code(std::errc::connection_reset);
    case WSAECONNABORTED: return std::make_error_code(std::errc::connection_aborted);
    case WSAETIMEDOUT: return std::make_error_code(std::errc::timed_out);
    case WSAENETUNREACH: return std::make_error_code(std::errc::network_unreachable);
    case WSAEHOSTUNREACH: return std::make_error_code(std::errc::host_unreachable);
    case WSAENETDOWN: return std::make_error_code(std::errc::network_down);
    case WSAEADDRNOTAVAIL: return std::make_error_code(std::errc::address_not_available);
    case WSAEACCES: return std::make_error_code(std::errc::permission_denied);
    default: return std::error_code(static_cast<int>(osErrno), std::system_category());
  }
}

}  // namespace http
