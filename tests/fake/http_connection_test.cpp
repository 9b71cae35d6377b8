#include "fake/http_connection.h"

#include <gtest/gtest.h>
#include <zlib.h>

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

  std::size_t Read(char* data, std::size_t size) override {
    const std::size_t count = std::min({size, pieceSize_, input_.size() - position_});
    std::memcpy(data, input_.data() + position_, count);
    position_ += count;
    return count;
  }
  bool Write(std::string_view data) override {
    Written += data;
    return true;
  }

  std::string Written;

 private:
  std::string input_;
  std::size_t position_ = 0;
  std::size_t pieceSize_;
};

struct BodyCase {
  const char* Name;
  std::string Wire;  // everything after the request line
  std::string Body;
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
    const std::string request = "POST /v1/videos?x=1 HTTP/1.1\r\nHost: x\r\n" + bodyCase.Wire;
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      if (pieceSize == 1 && bodyCase.Body.size() > 1000) continue;  // byte by byte adds nothing for bulk data
      SCOPED_TRACE(std::string(bodyCase.Name) + ", pieces of " + std::to_string(pieceSize));
      TrickleStream stream(request + "\r\n" + request, pieceSize);
      HttpConnection connection(stream, true);
      for (int i = 0; i < 2; ++i) {
        const std::optional<Request> received = connection.Next();
        ASSERT_TRUE(received);
        EXPECT_EQ(received->Method, "POST");
        EXPECT_EQ(received->Target, "/v1/videos?x=1");
        EXPECT_EQ(received->Path, "/v1/videos");
        EXPECT_EQ(received->Query, "x=1");
        EXPECT_EQ(received->Header("HOST"), "x");
        EXPECT_EQ(received->Body.size(), bodyCase.Body.size());
        EXPECT_TRUE(received->Body == bodyCase.Body);
        EXPECT_EQ(received->BodyLength, bodyCase.Body.size());
        EXPECT_TRUE(connection.KeepAlive());
      }
      EXPECT_FALSE(connection.Next());
      EXPECT_EQ(stream.Written, "");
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
  reply.Headers.emplace_back("content-length", "999");
  reply.Headers.emplace_back("Connection", "keep-alive");

  ASSERT_TRUE(connection.Next());
  ASSERT_TRUE(connection.Send(reply, false));
  EXPECT_EQ(stream.Written,
            "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 13\r\n\r\n");  // HEAD: no body
  stream.Written.clear();
  ASSERT_TRUE(connection.Next());
  ASSERT_TRUE(connection.Send(reply, true));
  EXPECT_EQ(stream.Written,
            "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 13\r\n"
            "Connection: close\r\n\r\n{\"error\":\"x\"}");
}

// The body of a chunked message, its framing undone; fails the test on a
// framing fault.
std::string unchunk(std::string_view wire) {
  std::string body;
  for (;;) {
    const std::size_t lineEnd = wire.find("\r\n");
    if (lineEnd == std::string_view::npos) {
      ADD_FAILURE() << "no last chunk";
      return body;
    }
    const std::size_t size = std::stoul(std::string(wire.substr(0, lineEnd)), nullptr, 16);
    wire.remove_prefix(lineEnd + 2);
    if (size == 0) {
      EXPECT_EQ(wire, "\r\n") << "nothing after the last chunk";
      return body;
    }
    EXPECT_NE(size, 0u);
    body.append(wire.substr(0, size));
    EXPECT_EQ(wire.substr(size, 2), "\r\n");
    wire.remove_prefix(size + 2);
  }
}

// gzip (windowBits 31) or zlib (15) data inflated whole.
std::string inflated(const std::string& data, int windowBits) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, windowBits), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[1 << 16];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  EXPECT_EQ(result, Z_STREAM_END);
  EXPECT_EQ(stream.avail_in, 0u) << "bytes after the end of the stream";
  inflateEnd(&stream);
  return out;
}

// A generated body goes out chunked, and compressed where its coding says:
// eight MiB of it fit in a small fraction on the wire and come back exact.
TEST(HttpConnectionTest, GeneratedBodiesAreSentChunkedAndCodedAsTheySay) {
  struct Case {
    TransferCoding Coding;
    std::string TransferEncoding;
    int WindowBits;  // 0: not compressed
  };
  const Case cases[] = {
      {TransferCoding::Identity, "chunked", 0},
      {TransferCoding::Gzip, "gzip, chunked", 31},
      {TransferCoding::Deflate, "deflate, chunked", 15},
  };
  const GeneratedBody generated{.Prefix = R"({"data":[{"url":"https://cdn/)",
                                .Fill = 'a',
                                .FillSize = (8 << 20) + 3,
                                .Suffix = R"("}]})",
                                .Coding = TransferCoding::Identity};
  const std::string whole = generated.Prefix + std::string(generated.FillSize, 'a') + generated.Suffix;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.TransferEncoding);
    GeneratedBody body = generated;
    body.Coding = c.Coding;
    EXPECT_EQ(body.Size(), whole.size());
    TrickleStream stream("GET / HTTP/1.1\r\n\r\n", 64);
    HttpConnection connection(stream, true);
    ASSERT_TRUE(connection.Next());
    ASSERT_TRUE(connection.Send(Reply::Generated(400, body), false));
    const std::string head = "HTTP/1.1 400 Bad Request\r\nTransfer-Encoding: " + c.TransferEncoding + "\r\n\r\n";
    ASSERT_TRUE(stream.Written.starts_with(head)) << stream.Written.substr(0, 200);
    const std::string coded = unchunk(std::string_view(stream.Written).substr(head.size()));
    if (c.WindowBits == 0) {
      EXPECT_TRUE(coded == whole);
    } else {
      EXPECT_LT(coded.size(), whole.size() / 100);
      EXPECT_TRUE(inflated(coded, c.WindowBits) == whole);
    }
  }
}

// A stream that fails every write once it has taken limit bytes.
class FailingStream : public TrickleStream {
 public:
  FailingStream(std::string input, std::size_t limit) : TrickleStream(std::move(input), 64), limit_(limit) {}
  bool Write(std::string_view data) override {
    taken_ += data.size();
    return taken_ <= limit_;
  }

 private:
  std::size_t limit_;
  std::size_t taken_ = 0;
};

// A client that hangs up ends the making of the body: a gigabyte is not made
// for nobody.
TEST(HttpConnectionTest, AGeneratedBodyEndsWithTheConnection) {
  FailingStream stream("GET / HTTP/1.1\r\n\r\n", 1 << 20);
  HttpConnection connection(stream, true);
  ASSERT_TRUE(connection.Next());
  const GeneratedBody endless{.FillSize = std::uint64_t{1} << 40};  // a TiB: only a stop ends it in time
  EXPECT_FALSE(connection.Send(Reply::Generated(200, endless), false));
}

TEST(HttpConnectionTest, ARawReplyGoesOutAsItStands) {
  TrickleStream stream("GET / HTTP/1.1\r\n\r\n", 64);
  HttpConnection connection(stream, true);
  ASSERT_TRUE(connection.Next());
  ASSERT_TRUE(connection.Send(Reply::Raw("HTTP/1.1 2x0 OK\r\n\r\n"), false));
  EXPECT_EQ(stream.Written, "HTTP/1.1 2x0 OK\r\n\r\n");
}

}  // namespace
}  // namespace fake
