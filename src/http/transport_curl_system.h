#pragma once

#include <curl/curl.h>

#include <system_error>

namespace http {

// What differs between systems in the curl backend, one source per system.

// The trusted roots: SSL_CERT_FILE (and where the TLS library has one, a CA
// directory from SSL_CERT_DIR) in place of the system's store.
void setTrustedRoots(CURL* handle);

// libcurl's CURLINFO_OS_ERRNO as an error whose text reads the same on every
// system for the common socket failures.
std::error_code socketError(long osErrno);

}  // namespace http
