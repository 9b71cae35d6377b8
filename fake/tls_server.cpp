#include "fake/tls_server.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <stdexcept>

namespace fake {

// Takes the oldest entry, usually the root cause, and drops the rest. With an empty queue the
// result is just the given text.
std::string OpenSSLErrorText(const std::string& what) {
  std::string text = what;
  if (const unsigned long code = ERR_get_error(); code != 0) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    text += ": ";
    text += reason;
  }
  ERR_clear_error();
  return text;
}

namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct ExtensionDeleter {
  void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};
struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
// SSL_free also frees the BIO that SSL_set_fd attached, but that BIO does not close the
// descriptor.
struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertificatePtr = std::unique_ptr<X509, CertificateDeleter>;
using SslPtr = std::unique_ptr<SSL, SslDeleter>;

[[noreturn]] void throwOpenSSL(const std::string& what) { throw std::runtime_error(OpenSSLErrorText(what)); }

// For calls that report success as a positive number; zero and negative results both throw.
void check(long result, const char* what) {
  if (result <= 0) throwOpenSSL(what);
}

KeyPtr makeKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) throwOpenSSL("generate TLS key");
  return key;
}

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the local extension is still freed here; -1 appends it.
void addExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, ExtensionDeleter> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  if (!extension) throwOpenSSL("make certificate extension");
  check(X509_add_ext(certificate, extension.get(), -1), "add certificate extension");
}

// No keyUsage and no basicConstraints: either can make verifiers refuse a
// certificate that is its own issuer and also the server's leaf.
CertificatePtr makeCertificate(EVP_PKEY* key, const std::string& names, const std::string& usage) {
  CertificatePtr certificate(X509_new());
  if (!certificate) throwOpenSSL("allocate certificate");
  check(X509_set_version(certificate.get(), 2), "set certificate version");

  std::uint64_t serial = 0;
  check(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial), "make certificate serial");
  serial >>= 1;  // positive and non-zero, as serial numbers must be
  check(ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate.get()), serial | 1), "set certificate serial");

  const long hour = 60 * 60;
  if (!X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -hour) ||
      !X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 30 * 24 * hour)) {
    throwOpenSSL("set certificate validity");
  }
  check(X509_set_pubkey(certificate.get(), key), "set certificate key");

  X509_NAME* name = X509_get_subject_name(certificate.get());
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1,
                                   -1, 0),
        "set certificate subject");
  check(X509_set_issuer_name(certificate.get(), name), "set certificate issuer");

  addExtension(certificate.get(), NID_subject_alt_name, names.c_str());
  addExtension(certificate.get(), NID_ext_key_usage, usage.c_str());
  addExtension(certificate.get(), NID_subject_key_identifier, "hash");

  if (X509_sign(certificate.get(), key, EVP_sha256()) <= 0) throwOpenSSL("sign certificate");
  return certificate;
}

std::string toPEM(X509* certificate) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
  if (!bio) throwOpenSSL("allocate memory BIO");
  check(PEM_write_bio_X509(bio.get(), certificate), "write certificate PEM");
  char* data = nullptr;
  // The pointer refers to the BIO's own buffer, which has no terminating NUL, so the text is
  // copied by length before the BIO is freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

class TlsStream : public Stream {
 public:
  explicit TlsStream(SslPtr ssl) : ssl_(std::move(ssl)) {}

  ~TlsStream() override {
    // Best effort close_notify; OpenSSL forbids it after a fatal error.
    if (!broken_) SSL_shutdown(ssl_.get());
    ERR_clear_error();
  }

  std::size_t Read(char* data, std::size_t size) override {
    std::size_t got = 0;
    const int result = SSL_read_ex(ssl_.get(), data, size, &got);
    // An orderly close by the peer also ends up below and returns 0, but leaves broken_ unset, so
    // the destructor still sends its close_notify.
    if (result == 1) return got;
    noteFailure(result);
    return 0;
  }

  bool Write(std::string_view data) override {
    while (!data.empty()) {
      std::size_t sent = 0;
      const int result = SSL_write_ex(ssl_.get(), data.data(), data.size(), &sent);
      if (result != 1) {
        noteFailure(result);
        return false;
      }
      data.remove_prefix(sent);
    }
    return true;
  }

 private:
  void noteFailure(int result) {
    // Must directly follow the failed call on the same thread, before the queue is cleared, since
    // SSL_get_error inspects that queue.
    const int error = SSL_get_error(ssl_.get(), result);
    if (error == SSL_ERROR_SYSCALL || error == SSL_ERROR_SSL) broken_ = true;
    ERR_clear_error();
  }

  SslPtr ssl_;
  bool broken_ = false;
};

}  // namespace

void TlsServer::ContextDeleter::operator()(ssl_ctx_st* context) const { SSL_CTX_free(context); }

TlsServer::TlsServer(const std::string& names, const std::string& usage) {
  const KeyPtr key = makeKey();
  const CertificatePtr certificate = makeCertificate(key.get(), names, usage);

  context_.reset(SSL_CTX_new(TLS_server_method()));
  if (!context_) throwOpenSSL("make TLS context");
  check(SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION), "set TLS version");
  check(SSL_CTX_use_certificate(context_.get(), certificate.get()), "use certificate");
  check(SSL_CTX_use_PrivateKey(context_.get(), key.get()), "use private key");
  check(SSL_CTX_check_private_key(context_.get()), "check private key");
  certificatePEM_ = toPEM(certificate.get());
}

TlsServer::~TlsServer() = default;

std::unique_ptr<Stream> TlsServer::Accept(int fd) const {
  SslPtr ssl(SSL_new(context_.get()));
  // Stops at the first step that fails; the SSL object is then freed and the descriptor stays open
  // for the caller.
  if (!ssl || SSL_set_fd(ssl.get(), fd) != 1 || SSL_accept(ssl.get()) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  return std::make_unique<TlsStream>(std::move(ssl));
}

}  // namespace fake
