#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fake {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as the service received it.
struct Request {
  std::string Method{};
  std::string Target{};        // path and query exactly as received
  std::string Path{};          // target up to the first '?', still percent-escaped
  std::string Query{};         // target after the first '?', without it; empty when there is none
  HeaderList Headers{};        // in arrival order, names as sent
  std::string Body{};          // empty when the service does not keep bodies (Options::KeepBodies)
  std::size_t BodyLength = 0;  // bytes of body received, kept or not
  int Connection = 0;          // which accepted connection carried it, counting from 1

  // First header of that name, compared without regard to letter case.
  std::optional<std::string> Header(std::string_view name) const;
  // First query parameter of that name, form-decoded ('+' is a blank, %XX a byte).
  std::optional<std::string> QueryParameter(std::string_view name) const;
};

// How a generated body is coded on its way, before the chunked framing.
enum class TransferCoding { Identity, Gzip, Deflate };

// A body made while it is sent, so that a test can send a huge one without
// holding it: prefix, then fill repeated FillSize times, then suffix.
struct GeneratedBody {
  std::string Prefix{};
  char Fill = 'a';
  std::uint64_t FillSize = 0;
  std::string Suffix{};
  // Gzip and Deflate (the zlib format, as HTTP's "deflate" means) compress it
  // as it goes: a megabyte on the wire can stand for a gigabyte.
  TransferCoding Coding = TransferCoding::Identity;

  std::uint64_t Size() const { return Prefix.size() + FillSize + Suffix.size(); }
};

struct Reply {
  int Status = 200;
  std::string Body{};
  HeaderList Headers{};     // Content-Length and Connection are set by the service; ones given here are dropped
  int DelayMs = 0;          // wait before answering
  bool Hang = false;        // read the request, never answer (until the service stops)
  bool CloseAfter = false;  // close the connection after this reply
  // Close the connection without answering: a transport failure for the client.
  // libcurl retries once on a fresh connection when a reused one is dropped this
  // way, so script drop as the last (repeating) reply when a failure must stick.
  bool Drop = false;
  bool TruncateBody = false;  // announce the whole body, send half of it, then close
  // Sent in place of body with "Transfer-Encoding: [gzip|deflate, ]chunked"
  // and no Content-Length.
  std::optional<GeneratedBody> Generation{};
  // Sent as it stands in place of the status line, headers and body (a status
  // line no client can read, an HTTP/0.9 reply); the connection closes after it.
  std::optional<std::string> RawText{};

  // A reply with "Content-Type: application/json".
  static Reply JSON(int status, std::string body);
  // A 3xx reply with a Location (a redirect for 301, 302, 303, 307 and 308),
  // which may name another origin.
  static Reply Redirect(int status, std::string location);
  // A reply of body generated as it is sent.
  static Reply Generated(int status, GeneratedBody body);
  // A reply of these bytes exactly.
  static Reply Raw(std::string bytes);
};

// Decodes %XX escapes; with plusAsSpace, '+' becomes a blank (form encoding).
// A '%' not followed by two hex digits is kept as it is.
std::string PercentDecode(std::string_view text, bool plusAsSpace);

// Compares ASCII text without regard to letter case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The standard reason phrase of an HTTP status, or "Status" for one it does not know.
std::string_view ReasonPhrase(int status);

}  // namespace fake
