#include "fake/http_connection.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "fake/generated_body.h"

namespace fake {

namespace {

// Counted from the first byte of the request line up to the blank line; a larger head is answered
// with 431.
constexpr std::size_t headerLimit = 64 * 1024;
// Bounds how much ReadLine() buffers while a chunk size or trailer line still has no end.
constexpr std::size_t lineLimit = 8 * 1024;
// Caps the scratch buffer in ReadBody(), so a long body that is not kept needs no more than this
// at a time.
constexpr std::size_t receiveChunk = 64 * 1024;
// A bogus Content-Length must not make us reserve absurd amounts up front.
constexpr std::size_t reserveLimit = std::size_t{1} << 30;
// Bodies up to this size leave in the same write as the head.
constexpr std::size_t coalesceLimit = 64 * 1024;

// The result is a view into the caller's text and must not outlive it. Text made of blanks alone
// comes back empty.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether a comma-separated header value lists token (ignoring case).
bool listsToken(const std::optional<std::string>& value, std::string_view token) {
  if (!value) return false;
  std::string_view rest = *value;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    // Without a comma, substr takes the whole rest. For "gzip, chunked" the loop compares "gzip",
    // then "chunked" with its leading blank trimmed off.
    if (EqualsIgnoringCase(trim(rest.substr(0, comma)), token)) return true;
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return false;
}

template <typename Number>
std::optional<Number> parseNumber(std::string_view text, int base) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars stops at the first character it cannot use, so the end check is what rejects
  // trailing text: "12x" gives nothing, and so does "0x1a" in base 16, where parsing stops at the
  // x. Overflow is reported through error.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The lines are views into block, so the buffer behind it must stay unchanged while they are in
// use. A line end at the very end of block adds no empty last line.
std::vector<std::string_view> splitLines(std::string_view block) {
  std::vector<std::string_view> lines;
  while (!block.empty()) {
    const std::size_t end = block.find("\r\n");
    lines.push_back(block.substr(0, end));
    block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);
  }
  return lines;
}

void parseRequestLine(std::string_view line, Request& request, std::string& version) {
  const std::size_t first = line.find(' ');
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
    throw MalformedRequest(400, "malformed request line");
  }
  request.Method = line.substr(0, first);
  request.Target = line.substr(first + 1, second - first - 1);
  version = line.substr(second + 1);
  if (request.Method.empty() || request.Target.empty() || version.rfind("HTTP/1.", 0) != 0) {
    throw MalformedRequest(400, "malformed request line");
  }
  const std::size_t question = request.Target.find('?');
  request.Path = request.Target.substr(0, question);
  if (question != std::string::npos) request.Query = request.Target.substr(question + 1);
}

void parseHeaderLine(std::string_view line, Request& request) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0 || line.front() == ' ' || line.front() == '\t' ||
      line.substr(0, colon).find_first_of(" \t") != std::string_view::npos) {
    throw MalformedRequest(400, "malformed header line");
  }
  request.Headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
}

}  // namespace

// Drops the consumed bytes, then makes one read. This moves the buffer's contents, so views and
// absolute offsets into buffer_ do not survive the call; offsets relative to start_ do.
bool HttpConnection::Fill() {
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  char chunk[16 * 1024];
  const std::size_t got = stream_.Read(chunk, sizeof chunk);
  if (got == 0) return false;
  buffer_.append(chunk, got);
  return true;
}

std::optional<std::string> HttpConnection::ReadLine(std::size_t limit) {
  std::size_t scanned = 0;  // bytes after start_ known to hold no line end
  for (;;) {
    const std::size_t end = buffer_.find("\r\n", start_ + scanned);
    if (end != std::string::npos) {
      std::string line = buffer_.substr(start_, end - start_);
      start_ = end + 2;
      return line;
    }
    if (Buffered() > limit) throw MalformedRequest(400, "line too long");
    // The last byte is scanned again because it may be the '\r' of a line end whose '\n' comes
    // with the next read.
    scanned = Buffered() > 0 ? Buffered() - 1 : 0;
    if (!Fill()) return std::nullopt;
  }
}

std::optional<Request> HttpConnection::Next() {
  // Empty lines before a request line are allowed and skipped.
  for (;;) {
    while (Buffered() >= 2 && buffer_.compare(start_, 2, "\r\n") == 0) start_ += 2;
    if (Buffered() >= 2 || (Buffered() == 1 && buffer_[start_] != '\r')) break;
    if (!Fill()) return std::nullopt;
  }

  std::size_t headEnd;
  for (;;) {
    headEnd = buffer_.find("\r\n\r\n", start_);
    const std::size_t headSize = headEnd == std::string::npos ? Buffered() : headEnd - start_;
    if (headSize > headerLimit) throw MalformedRequest(431, "request head too large");
    if (headEnd != std::string::npos) break;
    if (!Fill()) return std::nullopt;
  }
  const std::vector<std::string_view> lines = splitLines(std::string_view(buffer_).substr(start_, headEnd - start_));
  Request request;
  std::string version;
  parseRequestLine(lines.front(), request, version);
  for (std::size_t i = 1; i < lines.size(); ++i) parseHeaderLine(lines[i], request);
  start_ = headEnd + 4;

  const std::optional<std::string> connection = request.Header("Connection");
  keepAlive_ = version == "HTTP/1.0" ? listsToken(connection, "keep-alive") : !listsToken(connection, "close");
  headRequest_ = request.Method == "HEAD";

  const std::optional<std::string> transferEncoding = request.Header("Transfer-Encoding");
  const bool chunked = listsToken(transferEncoding, "chunked");
  if (transferEncoding && !chunked) throw MalformedRequest(501, "unsupported transfer encoding");
  std::size_t length = 0;
  if (!chunked) {
    if (const std::optional<std::string> text = request.Header("Content-Length")) {
      const std::optional<std::uint64_t> parsed = parseNumber<std::uint64_t>(*text, 10);
      if (!parsed) throw MalformedRequest(400, "malformed Content-Length");
      length = static_cast<std::size_t>(*parsed);
    }
  }

  const bool expectsContinue = EqualsIgnoringCase(request.Header("Expect").value_or(""), "100-continue");
  if ((chunked || length > 0) && version != "HTTP/1.0" && expectsContinue) {
    stream_.Write("HTTP/1.1 100 Continue\r\n\r\n");
  }

  if (onHead_) onHead_(request);
  if (chunked) {
    if (!ReadChunkedBody(request)) return std::nullopt;
  } else if (length > 0) {
    if (keepBodies_) request.Body.reserve(std::min(length, reserveLimit));
    if (!ReadBody(length, request)) return std::nullopt;
  }
  return request;
}

void HttpConnection::AppendBody(Request& request, std::string_view bytes) const {
  request.BodyLength += bytes.size();
  if (keepBodies_) request.Body.append(bytes);
}

bool HttpConnection::ReadBody(std::size_t length, Request& request) {
  // Body bytes may have arrived together with the head. With length 100 and 30 bytes buffered, 30
  // are taken here and 70 are left for the loop below.
  const std::size_t fromBuffer = std::min(length, Buffered());
  AppendBody(request, std::string_view(buffer_).substr(start_, fromBuffer));
  start_ += fromBuffer;
  std::size_t remaining = length - fromBuffer;
  if (remaining == 0) return true;

  // The rest goes straight from the stream into the body, never through buffer_.
  std::string scratch(std::min(remaining, receiveChunk), '\0');
  while (remaining > 0) {
    // Never asks for more than remaining, so bytes of the next request stay in the stream.
    const std::size_t got = stream_.Read(scratch.data(), std::min(remaining, scratch.size()));
    if (got == 0) return false;
    AppendBody(request, std::string_view(scratch).substr(0, got));
    remaining -= got;
  }
  return true;
}

bool HttpConnection::ReadChunkedBody(Request& request) {
  for (;;) {
    const std::optional<std::string> sizeLine = ReadLine(lineLimit);
    if (!sizeLine) return false;
    // Anything after ';' is a chunk extension and is ignored: "1a;x=y" announces 26 bytes.
    const std::string_view sizeText = trim(std::string_view(*sizeLine).substr(0, sizeLine->find(';')));
    const std::optional<std::uint64_t> size = parseNumber<std::uint64_t>(sizeText, 16);
    if (!size) throw MalformedRequest(400, "malformed chunk size");
    if (*size == 0) break;
    if (!ReadBody(static_cast<std::size_t>(*size), request)) return false;
    // A line end must follow the chunk data directly, so this line has to be empty.
    const std::optional<std::string> end = ReadLine(lineLimit);
    if (!end) return false;
    if (!end->empty()) throw MalformedRequest(400, "chunk longer than its size");
  }
  // Trailer fields are read and ignored.
  for (;;) {
    const std::optional<std::string> trailer = ReadLine(lineLimit);
    if (!trailer) return false;
    if (trailer->empty()) return true;
  }
}

bool HttpConnection::Send(const Reply& reply, bool close) {
  if (reply.RawText) return stream_.Write(*reply.RawText);
  std::string_view body = headRequest_ ? std::string_view{} : std::string_view(reply.Body);
  if (reply.TruncateBody) body = body.substr(0, body.size() / 2);

  std::string head = "HTTP/1.1 " + std::to_string(reply.Status) + " ";
  head += ReasonPhrase(reply.Status);
  head += "\r\n";
  for (const auto& [name, value] : reply.Headers) {
    if (EqualsIgnoringCase(name, "Content-Length") || EqualsIgnoringCase(name, "Connection")) continue;
    head += name + ": " + value + "\r\n";
  }
  if (reply.Generation) {
    static constexpr std::string_view codings[] = {"chunked", "gzip, chunked", "deflate, chunked"};
    head += "Transfer-Encoding: ";
    head += codings[static_cast<int>(reply.Generation->Coding)];
    head += "\r\n";
  } else {
    head += "Content-Length: " + std::to_string(reply.Body.size()) + "\r\n";
  }
  if (close) head += "Connection: close\r\n";
  head += "\r\n";
  if (reply.Generation) return stream_.Write(head) && (headRequest_ || SendGenerated(stream_, *reply.Generation));

  if (body.size() <= coalesceLimit) {
    head += body;
    return stream_.Write(head);
  }
  return stream_.Write(head) && stream_.Write(body);
}

}  // namespace fake
