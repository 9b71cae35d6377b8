#pragma once

#include <string>

#include "cli/output.h"
#include "platform/deadline.h"
#include "platform/environment.h"

namespace cmd {

// The root's persistent options for one run, as the command line gave them.
struct GlobalOptions {
  std::string APIKey;
  std::string BaseURL;
  bool DryRun = false;
};

// One run's state, made in Execute and handed to every command action: what
// the command line gave the root's options (written by the parser), where the
// output goes, the clock the run's waits go by, and the environment it reads
// its own variables from. The output, clock and environment outlive it.
struct Session {
  GlobalOptions Options;
  const cli::Output& Output;
  const platform::Clock& Clock;
  const platform::Environment& Environment;
};

}  // namespace cmd
