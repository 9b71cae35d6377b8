#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake/http_message.h"

namespace fake {

struct Options {
  int Port = 0;      // 0: an ephemeral port chosen by the system
  bool TLS = false;  // HTTPS with a self-signed certificate for 127.0.0.1 and localhost
  // The names that certificate holds, in OpenSSL's notation.
  std::string TLSNames = "DNS:localhost,IP:127.0.0.1";
  // The purposes its extended key usage allows, in OpenSSL's notation.
  std::string TLSUsage = "serverAuth";
  bool IPv6 = false;       // listen on ::1 instead of 127.0.0.1
  bool KeepBodies = true;  // false: record only each body's length (for very large uploads)
  int ProgressStep = 25;   // percent a simulated video task advances per status lookup
  // Every connection is answered as by a server that speaks only HTTP/2 (no
  // TLS): its SETTINGS frame at once, then, whatever the client sends first,
  // GOAWAY with PROTOCOL_ERROR, then the end of its writing. No request is
  // read, routed or recorded.
  bool HTTP2Only = false;
  // Called on the connection's thread once the reply to a request is chosen,
  // before it is sent (or held back, for hang and drop). Must be thread-safe.
  std::function<void(const Request&, const Reply&)> OnReply{};
  // Called on the connection's thread when a request's head has arrived,
  // before its body is read (the body is still empty): a test can act while
  // the client is in the middle of its upload. Must be thread-safe.
  std::function<void(const Request&)> OnHead{};
};

using Handler = std::function<Reply(const Request&)>;

// A local stand-in for the generation service, listening on 127.0.0.1 (or ::1).
//
// Each request is answered by the first of these that matches:
//   1. a script for its exact method and path (path without query, as received);
//   2. the handler with the longest matching path prefix for its method;
//   3. the built-in simulation (see fake/simulation.h), which answers 404 for unknown routes.
// A handler that throws answers 500 {"error":"fake handler failed: ..."}.
//
// Serves on background threads (one per connection) from construction until
// destruction; the destructor ends every connection, including hanging ones,
// and joins all threads. Every member function is safe to call from any thread.
class Service {
 public:
  // Throws std::system_error when the port cannot be bound, std::runtime_error when TLS set-up fails.
  explicit Service(Options options = {});
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // http://127.0.0.1:PORT or https://127.0.0.1:PORT ([::1] for ipv6), no trailing '/'
  std::string BaseURL() const;
  int Port() const;
  // TLS only (empty otherwise): the self-signed certificate in PEM form, the one
  // trust anchor a client needs (write it to a file for SSL_CERT_FILE or a CA option).
  std::string CertificatePEM() const;

  // Replies for "method path", served in order; the last one repeats when the list
  // runs out. Scripting the same route again replaces its list and starts it over.
  // Throws std::invalid_argument for an empty list.
  void Script(std::string method, std::string path, std::vector<Reply> replies);
  // Answers method requests whose path starts with pathPrefix (for instance
  // "/v1/videos/" for status lookups by id). Registering the same method and
  // prefix again replaces the handler. Called on connection threads, possibly
  // at the same time: the handler must be thread-safe.
  void Handle(std::string method, std::string pathPrefix, Handler handler);

  // Everything received so far, in order. A copy, bodies included: for very
  // large uploads turn Options::KeepBodies off.
  std::vector<Request> Requests() const;
  int Connections() const;  // TCP connections accepted so far

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace fake
