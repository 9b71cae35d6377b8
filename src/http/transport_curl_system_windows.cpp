#include "http/transport_curl_system.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
#define SECURITY_WIN32
#include <security.h>
#include <schannel.h>
// clang-format on

#include <cstring>
#include <string>
#include <system_error>

#include "platform/environment.h"
#include "platform/handle_windows.h"
#include "url/url.h"

namespace http {

namespace {

// Whether a certificate may serve as a TLS server's: it has no extended key
// usage, or one that allows server authentication.
bool servesAsServer(const CERT_CONTEXT& certificate) {
  const CERT_INFO& info = *certificate.pCertInfo;
  const CERT_EXTENSION* extension = CertFindExtension(szOID_ENHANCED_KEY_USAGE, info.cExtension, info.rgExtension);
  if (extension == nullptr) return true;
  // Without decoding parameters the result is allocated with LocalAlloc.
  platform::LocalMemory<CERT_ENHKEY_USAGE> usage;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, X509_ENHANCED_KEY_USAGE, extension->Value.pbData,
                           extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, usage.Receive(), &size)) {
    return false;
  }
  for (DWORD i = 0; i < usage.Get()->cUsageIdentifier; ++i) {
    if (std::strcmp(usage.Get()->rgpszUsageIdentifier[i], szOID_PKIX_KP_SERVER_AUTH) == 0) return true;
  }
  return false;
}

// Runs once the connection is up (new or reused), before the request goes
// out: libcurl verified the chain against the CA file and the host against
// the certificate's names; here the certificate must be one for a server.
int checkPeerUsage(void* context, char*, char*, int, int) {
  auto& check = *static_cast<PeerCheck*>(context);
  curl_tlssessioninfo* session = nullptr;
  if (curl_easy_getinfo(check.Handle, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || session == nullptr ||
      session->backend != CURLSSLBACKEND_SCHANNEL || session->internals == nullptr) {
    check.Refusal = "cannot read the certificate of " + check.Host;
    return CURL_PREREQFUNC_ABORT;
  }
  platform::CertificateContext certificate;
  if (QueryContextAttributesW(static_cast<CtxtHandle*>(session->internals), SECPKG_ATTR_REMOTE_CERT_CONTEXT,
                              certificate.Receive()) != SEC_E_OK ||
      !certificate.Valid()) {
    check.Refusal = "cannot read the certificate of " + check.Host;
    return CURL_PREREQFUNC_ABORT;
  }
  if (!servesAsServer(*certificate.Get())) {
    check.Refusal = "unsuitable certificate purpose: the certificate of " + check.Host + " is not one for a server";
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

}  // namespace

void SetTrustedRoots(CURL* handle, const std::string& url, PeerCheck& check) {
  // Schannel: SSL_CERT_FILE still names the trusted roots; it has no CA
  // directory (one set fails every request), so SSL_CERT_DIR is not passed on.
  if (std::string file = platform::GetEnv("SSL_CERT_FILE"); !file.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, file.c_str());
    // With a CA file libcurl verifies the chain and matches the host (an IP
    // address against IP address names only), but asks nothing of the
    // certificate's purpose, which the system's own check does without one.
    try {
      url::URL parsed = url::ParseURL(url);
      if (parsed.Scheme == "https") {
        check.Handle = handle;
        check.Host = url::Hostname(parsed);
        curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, checkPeerUsage);
        curl_easy_setopt(handle, CURLOPT_PREREQDATA, &check);
      }
    } catch (const url::URLParseError&) {
      // libcurl refuses it with its own words.
    }
  }
  // Revocation is checked where the lists can be reached: an offline machine
  // must not fail every request.
  curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
}

namespace {

struct SocketFailure {
  long Code;
  std::errc Condition;
  const char* Text;  // as the C library of other systems words it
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
    if (failure.Code == code) return &failure;
  }
  return nullptr;
}

// Winsock codes that compare equal to their std::errc and read as elsewhere;
// any other code keeps the system's own text.
class SocketErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "winsock"; }
  std::string message(int code) const override {
    if (const SocketFailure* failure = findFailure(code)) return failure->Text;
    return std::system_category().message(code);
  }
  std::error_condition default_error_condition(int code) const noexcept override {
    if (const SocketFailure* failure = findFailure(code)) return std::make_error_condition(failure->Condition);
    return std::system_category().default_error_condition(code);
  }
};

const std::error_category& socketCategory() {
  static const SocketErrorCategory category;
  return category;
}

}  // namespace

std::error_code SocketError(long osErrno) { return std::error_code(static_cast<int>(osErrno), socketCategory()); }

}  // namespace http
