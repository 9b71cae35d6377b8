#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "buildinfo/buildinfo.h"
#include "cli/command.h"
#include "cmd/session.h"
#include "platform/startup.h"

namespace cmd {

// The service address used when neither --base-url nor OXLEN_API_BASE_URL gives one.
inline constexpr std::string_view DefaultBaseURL = buildinfo::DefaultBaseURL;

// The whole command tree under `oxlen`, its global options bound to those of
// session and its actions run in it.
std::unique_ptr<cli::Command> NewRootCmd(Session& session);

// Runs the program over the process arguments (UTF-8 on every system), writing to descriptors 1 and
// 2, and returns the exit code. start tells what the process was started with.
int Execute(int argc, char** argv, const platform::StartState& start);

// The same over explicit words (without the program name) in a session of
// their own, with session's output, clock and environment (its options are
// the command line's to set). A failure's envelope goes to standard error, in
// one write unless it is large. When memory runs out, anywhere, also while
// another failure is reported, the fixed out-of-memory envelope takes its
// place (exit 1).
int Execute(const std::vector<std::string>& args, Session& session);

// The same with the system's clock and the process environment.
int Execute(const std::vector<std::string>& args, const cli::Output& output);

}  // namespace cmd
