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
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/environment.h"
#include "platform/handle_windows.h"
#include "url/url.h"

namespace http {

namespace {

// The bytes of an IPv4 or IPv6 address written as a URL host (without
// brackets); nothing for a name or any other notation.
std::optional<std::vector<unsigned char>> addressBytes(const std::string& host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&v4);
    return std::vector<unsigned char>(bytes, bytes + sizeof v4);
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&v6);
    return std::vector<unsigned char>(bytes, bytes + sizeof v6);
  }
  return std::nullopt;
}

// Whether the certificate's subject alternative names hold exactly this IP address.
bool namesAddress(const CERT_CONTEXT& certificate, const std::vector<unsigned char>& address) {
  const CERT_INFO& info = *certificate.pCertInfo;
  const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, info.cExtension, info.rgExtension);
  if (extension == nullptr) return false;
  // Without decoding parameters the result is allocated with LocalAlloc.
  platform::LocalMemory<CERT_ALT_NAME_INFO> names;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                           extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, names.Receive(), &size)) {
    return false;
  }
  bool found = false;
  for (DWORD i = 0; i < names.Get()->cAltEntry && !found; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = names.Get()->rgAltEntry[i];
    found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == address.size() &&
            std::memcmp(entry.IPAddress.pbData, address.data(), address.size()) == 0;
  }
  return found;
}

// Runs once the connection is up (new or reused), before the request goes
// out: the chain was verified against the CA file by libcurl; here the
// peer's certificate must name the address.
int checkPeerAddress(void* context, char*, char*, int, int) {
  auto& check = *static_cast<PeerCheck*>(context);
  curl_tlssessioninfo* session = nullptr;
  if (curl_easy_getinfo(check.handle, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || session == nullptr ||
      session->backend != CURLSSLBACKEND_SCHANNEL || session->internals == nullptr) {
    check.refusal = "cannot read the certificate of " + check.host;
    return CURL_PREREQFUNC_ABORT;
  }
  PCCERT_CONTEXT certificate = nullptr;
  if (QueryContextAttributesW(static_cast<CtxtHandle*>(session->internals), SECPKG_ATTR_REMOTE_CERT_CONTEXT,
                              &certificate) != SEC_E_OK ||
      certificate == nullptr) {
    check.refusal = "cannot read the certificate of " + check.host;
    return CURL_PREREQFUNC_ABORT;
  }
  const bool named = namesAddress(*certificate, check.address);
  CertFreeCertificateContext(certificate);
  if (!named) {
    check.refusal = "the certificate does not name the IP address " + check.host;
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
    // With a CA file libcurl matches the peer's DNS names only, so a host
    // that is an IP address never matches. For one, libcurl still verifies
    // the chain against the file and the address is matched here, exactly,
    // against the certificate's IP address names before anything is sent.
    std::optional<std::vector<unsigned char>> address;
    std::string host;
    try {
      url::URL parsed = url::ParseURL(url);
      host = url::Hostname(parsed);
      if (parsed.scheme == "https") address = addressBytes(host);
    } catch (const url::URLParseError&) {
      // libcurl refuses it with its own words; its own checks stay on.
    }
    if (address) {
      check.handle = handle;
      check.host = host;
      check.address = *address;
      curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
      curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, checkPeerAddress);
      curl_easy_setopt(handle, CURLOPT_PREREQDATA, &check);
    }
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

std::error_code SocketError(long osErrno) { return std::error_code(static_cast<int>(osErrno), socketCategory()); }

}  // namespace http
