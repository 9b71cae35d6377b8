#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "catalog/catalog.h"
#include "cli/output.h"
#include "json/writer.h"
#include "oxlen/service_text.h"
#include "platform/standard_streams.h"

namespace cmd {

// A stream backed by a file descriptor of this process (1 or 2).
class DescriptorStream : public cli::OutputStream {
 public:
  // name says what fd is, for error texts ("standard output"). A stream
  // closed when the program started refuses every write as a closed
  // descriptor would, though fd is open on the null device now.
  DescriptorStream(int fd, std::string name, bool closedAtStart = false)
      : fd_(fd), name_(name), closedAtStart_(closedAtStart), stream_(fd, std::move(name)) {}
  void Write(std::string_view text) override;
  void WriteUrgently(std::string_view text) noexcept override;

 private:
  int fd_;
  std::string name_;
  bool closedAtStart_;
  platform::StandardStream stream_;
};

// Writes one JSON document to standard output: two-space indentation, this
// program's escaping, one final newline. A small document leaves in a single
// write; a large one streams through a bounded buffer. Throws std::system_error
// when standard output refuses it.
void PrintJSON(const cli::Output& output, const std::function<void(json::Writer&)>& writeDocument);

// The dry-run document {"dry_run": true, "ok": true, "request": {"body": ...,
// "method": ..., "url": ...}} of a request to endpoint under baseURL, printed
// with PrintJSON. writeBody writes the wire record as it would be sent.
void DryRun(const cli::Output& output, const catalog::Endpoint& endpoint, const std::string& baseURL,
            const std::function<void(json::Writer&)>& writeBody);

// One progress or confirmation line (a newline is added) on standard error, in
// a single write; a failed write is ignored.
void PrintProgress(const cli::Output& output, std::string_view line);

// A progress line of prefix and text from the service, escaped where it would
// break, forge or reorder a line; a long one leaves in pieces, never built
// whole. A failed write is ignored.
void PrintProgress(const cli::Output& output, std::string_view prefix, const oxlen::ServiceText& text);

// One result line (a newline is added) on standard output, in a single write.
// Throws std::system_error when standard output refuses it.
void PrintResult(const cli::Output& output, std::string_view line);

// A result URL from the service as one result line, percent-encoded where
// it would break, forge or reorder a line; a long one leaves in pieces,
// never built whole.
void PrintResultURL(const cli::Output& output, const oxlen::ServiceText& url);

}  // namespace cmd
