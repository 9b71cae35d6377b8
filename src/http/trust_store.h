#pragma once

#include <string>

namespace http {

// The trusted roots of a program whose TLS library knows of none by itself:
// a file of CA certificates, a directory of them (named by their hashes), or
// both. Both empty: none was found.
struct TrustStore {
  std::string File;
  std::string Directory;
};

// The files of CA certificates the major distributions keep, in the order
// they are tried, and the directory tried when none of them exists.
inline constexpr const char* BundleFiles[] = {
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Arch, Gentoo, Alpine
    "/etc/pki/tls/certs/ca-bundle.crt",                   // Fedora, RHEL
    "/etc/ssl/ca-bundle.pem",                             // openSUSE
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // RHEL, CentOS
    "/etc/ssl/cert.pem",                                  // Alpine, macOS, the BSDs
};
inline constexpr const char* BundleDirectory = "/etc/ssl/certs";

// What the caller names: SSL_CERT_FILE and SSL_CERT_DIR, as they are set.
TrustStore TrustStoreFromEnvironment();

// SSL_CERT_FILE and SSL_CERT_DIR when either is set; otherwise the first of
// BundleFiles that is a file (a link to one counts), else BundleDirectory
// when it is a directory. The paths are looked for below root (tests give a
// directory of their own) and returned with it in front.
TrustStore FindTrustStore(const std::string& root = "");

}  // namespace http
