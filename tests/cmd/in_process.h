#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/output.h"
#include "cmd/root.h"
#include "cmd/session.h"
#include "platform/deadline.h"
#include "platform/environment.h"

namespace inprocess {

struct Ran {
  int Exit;
  std::string Out;
  std::string Err;
};

// Runs the whole program over args with both streams in memory, its waits
// on clock and its variables read from environment.
inline Ran Run(const std::vector<std::string>& args, const platform::Clock& clock,
               const platform::Environment& environment) {
  cli::MemoryStream out;
  cli::MemoryStream err;
  int exit = 0;
  {
    const cli::Output output(out, err);
    cmd::Session session{.Options = {}, .Output = output, .Clock = clock, .Environment = environment};
    exit = cmd::Execute(args, session);
  }
  return {exit, out.Text(), err.Text()};
}

// The same on the system's clock, reading the process environment.
inline Ran Run(const std::vector<std::string>& args) {
  cli::MemoryStream out;
  cli::MemoryStream err;
  const int exit = cmd::Execute(args, cli::Output(out, err));
  return {exit, out.Text(), err.Text()};
}

// A stream whose reader has gone away.
class ClosedStream : public cli::OutputStream {
 public:
  void Write(std::string_view) override {
    throw std::system_error(std::make_error_code(std::errc::broken_pipe), "write standard output");
  }
  void WriteUrgently(std::string_view) noexcept override {}
};

}  // namespace inprocess
