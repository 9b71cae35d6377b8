#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "buildinfo/buildinfo.h"
#include "cli/command.h"
#include "platform/startup.h"

namespace cmd {

// The service address used when neither --base-url nor OXLEN_API_BASE_URL gives one.
inline constexpr std::string_view DefaultBaseURL = buildinfo::DefaultBaseURL;

// The root's persistent options for this run. Written only by the parser,
// read by the commands.
struct GlobalOptions {
  std::string APIKey;
  std::string BaseURL;
  bool DryRun = false;
};

// The one process-wide record, reset by NewRootCmd.
extern GlobalOptions globalOptions;

// The whole command tree under `oxlen`, with the global options bound to a
// freshly reset globalOptions.
std::unique_ptr<cli::Command> NewRootCmd();

// Runs the program over the process arguments (UTF-8 on every system), writing to descriptors 1 and
// 2, and returns the exit code. start tells what the process was started with.
int Execute(int argc, char** argv, const platform::StartState& start);

// The same over explicit words (without the program name) and output. A
// failure's envelope goes to standard error, in one write unless it is
// large. When memory runs out, anywhere, also while another failure is
// reported, the fixed out-of-memory envelope takes its place (exit 1).
int Execute(const std::vector<std::string>& args, const cli::Output& output);

}  // namespace cmd
