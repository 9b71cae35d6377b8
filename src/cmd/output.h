#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "json/writer.h"

namespace cmd {

// Writes one JSON document to standard output: two-space indentation, this
// program's escaping, one final newline. A small document leaves in a single
// write; a large one streams through a bounded buffer. Throws std::system_error
// when standard output refuses it.
void printJSON(const std::function<void(json::Writer&)>& writeDocument);

// The dry-run document {"dry_run": true, "ok": true, "request": {"body": ...,
// "method": ..., "url": ...}}, printed with printJSON. writeBody writes the
// wire record as it would be sent.
void dryRun(std::string_view method, std::string_view url, const std::function<void(json::Writer&)>& writeBody);

// One progress or confirmation line (a newline is added) on standard error, in
// a single write; a failed write is ignored.
void printProgress(std::string_view line);

// One result line (a newline is added) on standard output, in a single write.
void printResult(std::string_view line);

}  // namespace cmd
