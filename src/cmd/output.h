#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cli/output.h"
#include "json/writer.h"
#include "oxlen/service_text.h"
#include "platform/standard_stream.h"

namespace cmd {

// A stream backed by a file descriptor of this process (1 or 2).
class DescriptorStream : public cli::OutputStream {
 public:
  // name says what fd is, for error texts ("standard output").
  DescriptorStream(int fd, std::string name) : stream_(fd, std::move(name)) {}
  void Write(std::string_view text) override;

 private:
  platform::StandardStream stream_;
};

// Writes one JSON document to standard output: two-space indentation, this
// program's escaping, one final newline. A small document leaves in a single
// write; a large one streams through a bounded buffer. Throws std::system_error
// when standard output refuses it.
void PrintJSON(const cli::Output& output, const std::function<void(json::Writer&)>& writeDocument);

// The dry-run document {"dry_run": true, "ok": true, "request": {"body": ...,
// "method": ..., "url": ...}}, printed with PrintJSON. writeBody writes the
// wire record as it would be sent.
void DryRun(const cli::Output& output, std::string_view method, std::string_view url,
            const std::function<void(json::Writer&)>& writeBody);

// One progress or confirmation line (a newline is added) on standard error, in
// a single write; a failed write is ignored.
void PrintProgress(const cli::Output& output, std::string_view line);

// One result line (a newline is added) on standard output, in a single write.
// Throws std::system_error when standard output refuses it.
void PrintResult(const cli::Output& output, std::string_view line);

// A result URL from the service as one result line, percent-encoded where
// it would break, forge or reorder a line.
void PrintResultURL(const cli::Output& output, const oxlen::ServiceText& url);

}  // namespace cmd
