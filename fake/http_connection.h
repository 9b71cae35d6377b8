#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "fake/http_message.h"
#include "fake/stream.h"

namespace fake {

// A request the connection cannot make sense of; status is what to answer before closing.
class MalformedRequest : public std::runtime_error {
 public:
  MalformedRequest(int answer, const std::string& what) : std::runtime_error(what), Status(answer) {}
  const int Status;
};

// The server side of one HTTP/1.1 connection: reads requests one after another
// (bodies by Content-Length or chunked, with "Expect: 100-continue" answered)
// and writes replies that carry Content-Length, or are chunked when their
// body is generated, or are raw bytes.
class HttpConnection {
 public:
  // keepBodies false: bodies are read and counted but not stored. onHead, when
  // set, sees each request once its head is parsed, before the body is read.
  HttpConnection(Stream& stream, bool keepBodies, std::function<void(const Request&)> onHead = {})
      : stream_(stream), keepBodies_(keepBodies), onHead_(std::move(onHead)) {}

  // The next request, or nullopt when the peer closed the connection (or it
  // failed) before a complete request arrived. Throws MalformedRequest.
  std::optional<Request> Next();

  // Whether the last request allows the connection to stay open after its reply.
  bool KeepAlive() const { return keepAlive_; }

  // Writes reply to the last request; with close, it also says "Connection: close".
  // With Reply::TruncateBody only half of the announced body is sent; a
  // Reply::RawText goes out as it stands.
  // False when the connection failed.
  bool Send(const Reply& reply, bool close);

 private:
  bool Fill();
  std::size_t Buffered() const { return buffer_.size() - start_; }
  std::optional<std::string> ReadLine(std::size_t limit);
  bool ReadBody(std::size_t length, Request& request);
  bool ReadChunkedBody(Request& request);
  void AppendBody(Request& request, std::string_view bytes) const;

  Stream& stream_;
  const bool keepBodies_;
  const std::function<void(const Request&)> onHead_;
  std::string buffer_;  // bytes received and not yet consumed, from start_
  std::size_t start_ = 0;
  bool keepAlive_ = true;
  bool headRequest_ = false;
};

}  // namespace fake
