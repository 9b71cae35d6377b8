#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/output.h"
#include "cmd/root.h"

namespace inprocess {

struct Ran {
  int Exit;
  std::string Out;
  std::string Err;
};

// Runs the whole program over args with both streams in memory.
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
