#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fake/http_message.h"

struct ssl_st;
struct ssl_ctx_st;

namespace fake {

// A deliberately small HTTP/1.1 client over one socket, so that the tests
// control every byte on the wire (keep-alive, pipelining, chunked bodies,
// interim replies). Reads give up after ten seconds, so a faulty service
// fails a test instead of hanging it.
class RawClient {
 public:
  struct Response {
    int Status = 0;
    HeaderList Headers;
    std::string Body;
    std::optional<std::string> Header(std::string_view name) const;
  };

  // Plain TCP to 127.0.0.1:port.
  explicit RawClient(int port);
  // TLS to 127.0.0.1:port, trusting only certificatePEM and checking that the
  // certificate is valid for host (an IP address or a DNS name).
  // Throws std::runtime_error when the handshake or the verification fails.
  RawClient(int port, const std::string& certificatePEM, const std::string& host);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  void Send(std::string_view bytes);
  // One response head and its Content-Length body (a 1xx reply has no body);
  // nullopt when the connection ends first.
  std::optional<Response> Receive();
  // Everything the peer sends until it closes the connection.
  std::string ReceiveUntilClosed();

 private:
  std::size_t ReadSome(char* data, std::size_t size);
  bool Fill();

  int fd_ = -1;
  ssl_ctx_st* context_ = nullptr;
  ssl_st* ssl_ = nullptr;
  std::string buffer_;
};

// "GET target" with Host and nothing else.
std::string GetRequest(std::string_view target);
// "POST target" with a Content-Length body.
std::string PostRequest(std::string_view target, std::string_view body);

}  // namespace fake
