#pragma once

#include <memory>
#include <string>

#include "fake/stream.h"

struct ssl_ctx_st;

namespace fake {

// what, followed by OpenSSL's oldest queued error (which is then cleared).
std::string OpenSSLErrorText(const std::string& what);

// A TLS server identity made in-process: a fresh P-256 key and a self-signed
// certificate for the given subject alternative names and extended key usage
// (OpenSSL's notation: "DNS:localhost,IP:127.0.0.1", "serverAuth"), so tests
// need no files.
class TlsServer {
 public:
  // Throws std::runtime_error when OpenSSL fails to make the key or certificate.
  explicit TlsServer(const std::string& names = "DNS:localhost,IP:127.0.0.1", const std::string& usage = "serverAuth");
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  // The certificate in PEM form: the only trust anchor a client needs.
  const std::string& CertificatePEM() const { return certificatePEM_; }

  // Runs the server side of the handshake on fd (not owned); nullptr when it fails.
  std::unique_ptr<Stream> Accept(int fd) const;

 private:
  struct ContextDeleter {
    void operator()(ssl_ctx_st* context) const;
  };
  std::unique_ptr<ssl_ctx_st, ContextDeleter> context_;
  std::string certificatePEM_;
};

}  // namespace fake
