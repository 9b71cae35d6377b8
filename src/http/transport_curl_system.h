#pragma once

#include <curl/curl.h>

#include <string>
#include <system_error>

namespace http {

// What differs between systems in the curl backend, one source per system.

// What a check of the peer's certificate of our own (set up by
// SetTrustedRoots where the TLS library's falls short) refused; empty when it
// refused nothing. libcurl then ends the transfer as aborted by a callback.
// Set by SetTrustedRoots itself when no peer could be verified at all (no
// trusted roots): the transfer is then not started.
struct PeerCheck {
  std::string Refusal;
  // What the check needs while the transfer runs.
  CURL* Handle = nullptr;
  std::string Host;
};

// The trusted roots for a request to url: SSL_CERT_FILE (and where the TLS
// library has one, a CA directory from SSL_CERT_DIR) in place of the system's
// store; where libcurl knows no system store, the one FindTrustStore finds.
// Runs after the peer and host checks are turned on; check must live until
// the transfer ends.
void SetTrustedRoots(CURL* handle, const std::string& url, PeerCheck& check);

// libcurl's CURLINFO_OS_ERRNO as an error whose text reads the same on every
// system for the common socket failures.
std::error_code SocketError(long osErrno);

}  // namespace http
