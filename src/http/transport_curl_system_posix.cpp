#include <string>

#include "http/transport_curl_system.h"
#include "http/trust_store.h"
#include "url/url.h"

namespace http {

namespace {

// Whether this libcurl was built knowing where the system keeps its trusted
// roots (a distribution's does); the one linked into the static program was
// not, as it cannot know the system it will run on.
bool knowsSystemStore(CURL* handle) {
  char* file = nullptr;
  char* directory = nullptr;
  // Older than 7.84, libcurl cannot tell: it was the system's own.
  if (curl_easy_getinfo(handle, CURLINFO_CAINFO, &file) != CURLE_OK) return true;
  if (curl_easy_getinfo(handle, CURLINFO_CAPATH, &directory) != CURLE_OK) return true;
  return file != nullptr || directory != nullptr;
}

bool isHTTPS(const std::string& url) {
  try {
    return url::ParseURL(url).Scheme == "https";
  } catch (const url::URLParseError&) {
    return false;  // libcurl refuses it with its own words
  }
}

}  // namespace

void SetTrustedRoots(CURL* handle, const std::string& url, PeerCheck& check) {
  // libcurl does not read the standard overrides of the trusted roots itself.
  if (knowsSystemStore(handle)) {
    const TrustStore named = TrustStoreFromEnvironment();
    if (!named.File.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, named.File.c_str());
    if (!named.Directory.empty()) curl_easy_setopt(handle, CURLOPT_CAPATH, named.Directory.c_str());
    return;
  }
  const TrustStore store = FindTrustStore();
  if (store.File.empty() && store.Directory.empty()) {
    if (isHTTPS(url)) {
      check.Refusal = "no trusted CA certificates found on this system; set SSL_CERT_FILE to a file of them";
    }
    return;
  }
  // The same roots for an HTTPS proxy, which would otherwise have none.
  if (!store.File.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, store.File.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXY_CAINFO, store.File.c_str());
  }
  if (!store.Directory.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAPATH, store.Directory.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXY_CAPATH, store.Directory.c_str());
  }
}

std::error_code SocketError(long osErrno) {
  return std::error_code(static_cast<int>(osErrno), std::generic_category());
}

}  // namespace http
