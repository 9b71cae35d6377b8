#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "fake/tls_server.h"

namespace fake {

namespace {

// Returns a connected socket that the caller must close, or throws with the failed call's error
// code.
int connectToLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
  // Ten seconds in each direction, so a server that never answers makes a test fail instead of
  // hang.
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(fd);
    throw std::system_error(error, std::generic_category(), "connect");
  }
  return fd;
}

}  // namespace

std::optional<std::string> RawClient::Response::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (EqualsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

RawClient::RawClient(int port) : fd_(connectToLoopback(port)) {}

RawClient::RawClient(int port, const std::string& certificatePEM, const std::string& host)
    : fd_(connectToLoopback(port)) {
  try {
    context_ = SSL_CTX_new(TLS_client_method());
    if (context_ == nullptr) throw std::runtime_error(OpenSSLErrorText("SSL_CTX_new"));
    // The BIO reads straight from the string's memory without copying it, so certificatePEM must
    // outlive the parse.
    BIO* bio = BIO_new_mem_buf(certificatePEM.data(), static_cast<int>(certificatePEM.size()));
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (certificate == nullptr) throw std::runtime_error(OpenSSLErrorText("read certificate PEM"));
    // The store takes its own reference, so the certificate is freed here whether or not adding it
    // worked.
    const int added = X509_STORE_add_cert(SSL_CTX_get_cert_store(context_), certificate);
    X509_free(certificate);
    if (added != 1) throw std::runtime_error(OpenSSLErrorText("trust certificate"));
    // By default an OpenSSL client finishes the handshake even when the certificate does not
    // verify; this makes it fail.
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);

    ssl_ = SSL_new(context_);
    if (ssl_ == nullptr || SSL_set_fd(ssl_, fd_) != 1) throw std::runtime_error(OpenSSLErrorText("SSL_new"));
    // The parameters belong to ssl_ and must not be freed. Setting the IP fails for anything that
    // is not an address, which is how the two kinds of host are told apart.
    X509_VERIFY_PARAM* verify = SSL_get0_param(ssl_);
    if (X509_VERIFY_PARAM_set1_ip_asc(verify, host.c_str()) != 1) {
      // Not an address: check it as a DNS name and send it as SNI.
      ERR_clear_error();
      SSL_set1_host(ssl_, host.c_str());
      // What SSL_set_tlsext_host_name expands to, without the macro's C cast.
      SSL_ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host.c_str()));
    }
    if (SSL_connect(ssl_) != 1) {
      const long verdict = SSL_get_verify_result(ssl_);
      throw std::runtime_error(
          OpenSSLErrorText(std::string("TLS handshake (verify: ") + X509_verify_cert_error_string(verdict) + ")"));
    }
  } catch (...) {
    // The destructor does not run when a constructor throws, so everything acquired so far is
    // released here before the exception goes on.
    if (ssl_ != nullptr) SSL_free(ssl_);
    if (context_ != nullptr) SSL_CTX_free(context_);
    ::close(fd_);
    throw;
  }
}

RawClient::~RawClient() {
  if (ssl_ != nullptr) SSL_free(ssl_);
  // Freeing the TLS objects does not close the socket, because SSL_set_fd leaves its ownership
  // with the caller.
  if (context_ != nullptr) SSL_CTX_free(context_);
  ::close(fd_);
}

// Loops because send may accept only part of the data; each round drops what was taken. Throws on
// the first failure.
void RawClient::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent;
    if (ssl_ != nullptr) {
      std::size_t written = 0;
      sent = SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written) == 1 ? static_cast<ssize_t>(written) : -1;
    } else {
      // MSG_NOSIGNAL turns writing to a closed connection into an error return instead of a
      // SIGPIPE that would kill the test program.
      sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    if (sent < 0) throw std::runtime_error("send failed");
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Returns 0 alike for a closed connection, a timeout and an error, so callers cannot tell these
// apart.
std::size_t RawClient::ReadSome(char* data, std::size_t size) {
  if (ssl_ != nullptr) {
    std::size_t got = 0;
    if (SSL_read_ex(ssl_, data, size, &got) == 1) return got;
    // Clears the queued error so that it is not reported by a later, unrelated OpenSSL call.
    ERR_clear_error();
    return 0;
  }
  const ssize_t got = ::recv(fd_, data, size, 0);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool RawClient::Fill() {
  char chunk[16 * 1024];
  const std::size_t got = ReadSome(chunk, sizeof chunk);
  buffer_.append(chunk, got);
  return got > 0;
}

std::optional<RawClient::Response> RawClient::Receive() {
  std::size_t headEnd;
  while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!Fill()) return std::nullopt;
  }
  Response response;
  const std::string head = buffer_.substr(0, headEnd);
  buffer_.erase(0, headEnd + 4);

  std::size_t lineStart = 0;
  std::size_t lineEnd = head.find("\r\n");
  const std::string statusLine = head.substr(0, lineEnd);
  response.Status = std::stoi(statusLine.substr(statusLine.find(' ') + 1, 3));
  while (lineEnd != std::string::npos) {
    lineStart = lineEnd + 2;
    lineEnd = head.find("\r\n", lineStart);
    const std::size_t lineLength = lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart;
    const std::string line = head.substr(lineStart, lineLength);
    const std::size_t colon = line.find(':');
    std::size_t valueStart = colon + 1;
    while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
    response.Headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
  }
  if (response.Status < 200) return response;

  const std::size_t length = std::stoul(response.Header("Content-Length").value_or("0"));
  while (buffer_.size() < length) {
    if (!Fill()) return std::nullopt;
  }
  response.Body = buffer_.substr(0, length);
  buffer_.erase(0, length);
  return response;
}

// Returns the raw bytes, including any left over from an earlier Receive, and empties buffer_. A
// receive timeout ends the loop just as a close does.
std::string RawClient::ReceiveUntilClosed() {
  while (Fill()) {
  }
  return std::exchange(buffer_, {});
}

std::string GetRequest(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string PostRequest(std::string_view target, std::string_view body) {
  return "POST " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

}  // namespace fake
