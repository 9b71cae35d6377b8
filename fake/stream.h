#pragma once

#include <cstddef>
#include <string_view>

namespace fake {

// The byte stream of one accepted connection, plain or TLS. Neither kind owns
// the socket descriptor: the service closes it, so that stopping can shut it
// down from another thread without racing the close.
class Stream {
 public:
  virtual ~Stream() = default;
  // Reads up to size bytes; 0 means the peer closed the connection or it failed.
  virtual std::size_t Read(char* data, std::size_t size) = 0;
  // Writes all of data; false when the connection failed.
  virtual bool Write(std::string_view data) = 0;
  // Tells the peer that nothing more will be written, while reads go on.
  // A TLS stream does nothing here.
  virtual void EndWriting() {}
};

class SocketStream : public Stream {
 public:
  explicit SocketStream(int fd) : fd_(fd) {}
  std::size_t Read(char* data, std::size_t size) override;
  bool Write(std::string_view data) override;
  void EndWriting() override;

 private:
  int fd_;
};

}  // namespace fake
