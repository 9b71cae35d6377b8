/*
 * Feeds raw bytes to an HttpConnection through an in-memory stream, then checks the requests it
 * parses and the exact bytes it writes back. Each test builds the stream, puts a connection on top
 * of it and calls Next for each request. KeepAlive and Send come after a successful Next, since
 * both depend on the request just read. What the connection writes collects in the stream, where
 * the tests compare it as text.
 */
#include "fake/http_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace fake {
namespace {

// Hands the input out in pieces of at most pieceSize bytes, so that every
// boundary inside heads, chunk lines and bodies gets crossed by some read.
class TrickleStream : public Stream {
 public:
  // pieceSize must be above zero, because a Read that returns 0 stands for the end of the input.
  TrickleStream(std::string input, std::size_t pieceSize) : input_(std::move(input)), pieceSize_(pieceSize) {}

  // Returns the smallest of the caller's room, the piece size and what is left. With 11 bytes of
  // input and pieces of 7, successive reads give 7, 4 and then 0. position_ never passes the
  // input's size, so the subtraction cannot wrap.
  std::size_t Read(char* data, std::size_t size) override {
    const std::size_t count = std::min({size, pieceSize_, input_.size() - position_});
    std::memcpy(data, input_.data() + position_, count);
    position_ += count;
    return count;
  }
  bool Write(std::string_view data) override {
    written += data;
    return true;
  }

  std::string written;

 private:
  std::string input_;
  std::size_t position_ = 0;
  std::size_t pieceSize_;
};

struct BodyCase {
  const char* name;
  std::string wire;  // everything after the request line
  // The body expected after decoding, without chunk lines or trailer.
  std::string body;
};

// 300 * 1024 is 307200 bytes, or 0x4b000, which is why the ChunkedLarge case can send all of it as
// one chunk of size 4b000. It has to stay above bodyCases, which copies from it during start-up in
// order of definition.
const std::string largeBody(300 * 1024, 'z');

// Chunk sizes are hexadecimal, so "A" announces ten bytes. The text after the semicolon and the
// X-Sum trailer must be consumed without ending up in the body.
const BodyCase bodyCases[] = {
    {"None", "\r\n", ""},
    {"ContentLength", "Content-Length: 11\r\n\r\nhello world", "hello world"},
    {"LargeContentLength", "Content-Length: " + std::to_string(largeBody.size()) + "\r\n\r\n" + largeBody, largeBody},
    {"Chunked", "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", "hello world"},
    {"ChunkedWithExtensionsAndTrailer",
     "transfer-encoding: Chunked\r\n\r\nA;name=value\r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\n", "0123456789"},
    {"ChunkedLarge", "Transfer-Encoding: chunked\r\n\r\n4b000\r\n" + largeBody.substr(0, 0x4b000) + "\r\n0\r\n\r\n",
     largeBody.substr(0, 0x4b000)},
};

TEST(HttpConnectionTest, BodiesAreFramedExactlyWhateverTheReadSizes) {
  for (const BodyCase& bodyCase : bodyCases) {
    // Twice on one connection, after a stray empty line: each request must end exactly where its body ends.
    const std::string request = "POST /v1/videos?x=1 HTTP/1.1\r\nHost: x\r\n" + bodyCase.wire;
    // One byte splits every token, seven lands at shifting offsets, and 1 << 20 is larger than the
    // whole input, so both requests arrive in a single read and the second must be kept for the
    // next call.
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      if (pieceSize == 1 && bodyCase.body.size() > 1000) continue;  // byte by byte adds nothing for bulk data
      SCOPED_TRACE(std::string(bodyCase.name) + ", pieces of " + std::to_string(pieceSize));
      TrickleStream stream(request + "\r\n" + request, pieceSize);
      HttpConnection connection(stream, true);
      for (int i = 0; i < 2; ++i) {
        const std::optional<Request> received = connection.Next();
        ASSERT_TRUE(received);
        EXPECT_EQ(received->method, "POST");
        EXPECT_EQ(received->target, "/v1/videos?x=1");
        EXPECT_EQ(received->path, "/v1/videos");
        EXPECT_EQ(received->query, "x=1");
        EXPECT_EQ(received->Header("HOST"), "x");
        EXPECT_EQ(received->body.size(), bodyCase.body.size());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two 300 KiB strings; the
        // size check above still reports numbers.
        EXPECT_TRUE(received->body == bodyCase.body);
        EXPECT_EQ(received->bodyLength, bodyCase.body.size());
        EXPECT_TRUE(connection.KeepAlive());
      }
      // Leftover body bytes would show up here as a third request, and an error reply would show
      // up in written.
      EXPECT_FALSE(connection.Next());
      EXPECT_EQ(stream.written, "");
    }
  }
}

// The inputs stop before any byte, inside a header, two bytes into a five-byte body and inside a
// chunk. Each must give an empty result, not a partial request.
TEST(HttpConnectionTest, IncompleteRequestEndsTheConnectionQuietly) {
  for (const std::string input : {"", "GET / HTTP/1.1\r\nHost", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab",
                                  "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab"}) {
    TrickleStream stream(input, 3);
    HttpConnection connection(stream, true);
    EXPECT_FALSE(connection.Next()) << input;
  }
}

// HTTP/1.1 stays open unless told to close, and HTTP/1.0 closes unless told to stay open. "Close"
// with a capital also checks that the value is matched without regard to case.
TEST(HttpConnectionTest, KeepAliveFollowsVersionAndConnectionHeader) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"GET / HTTP/1.1\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nConnection: Close\r\n\r\n", false},
      {"GET / HTTP/1.0\r\n\r\n", false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
  };
  for (const auto& [request, keepAlive] : cases) {
    TrickleStream stream(request, 64);
    HttpConnection connection(stream, true);
    ASSERT_TRUE(connection.Next()) << request;
    EXPECT_EQ(connection.KeepAlive(), keepAlive) << request;
  }
}

TEST(HttpConnectionTest, RepliesCarryContentLengthAndDropTheirOwnFraming) {
  TrickleStream stream("HEAD / HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\n\r\n", 64);
  HttpConnection connection(stream, true);
  Reply reply = Reply::JSON(404, R"({"error":"x"})");
  // Both added headers must vanish from the output: the length is computed from the body, 13 bytes
  // for {"error":"x"}, and Connection follows the second argument of Send.
  reply.headers.emplace_back("content-length", "999");
  reply.headers.emplace_back("Connection", "keep-alive");

  ASSERT_TRUE(connection.Next());
  ASSERT_TRUE(connection.Send(reply, false));
  EXPECT_EQ(stream.written,
            "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 13\r\n\r\n");  // HEAD: no body
  // Emptied so that the next comparison sees the second reply alone.
  stream.written.clear();
  ASSERT_TRUE(connection.Next());
  ASSERT_TRUE(connection.Send(reply, true));
  EXPECT_EQ(stream.written,
            "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 13\r\n"
            "Connection: close\r\n\r\n{\"error\":\"x\"}");
}

}  // namespace
}  // namespace fake
