#include <string>

#include "http/transport_curl_system.h"
#include "platform/environment.h"

namespace http {

void SetTrustedRoots(CURL* handle, const std::string&, PeerCheck&) {
  // libcurl does not read the standard overrides of the trusted roots itself.
  if (std::string file = platform::GetEnv("SSL_CERT_FILE"); !file.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, file.c_str());
  }
  if (std::string dir = platform::GetEnv("SSL_CERT_DIR"); !dir.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAPATH, dir.c_str());
  }
}

std::error_code SocketError(long osErrno) {
  return std::error_code(static_cast<int>(osErrno), std::generic_category());
}

}  // namespace http
