#pragma once

#include <cstdint>
#include <string>

#include "cli/output.h"
#include "clierrors/clierrors.h"
#include "oxlen/client.h"
#include "oxlen/records.h"
#include "platform/deadline.h"

namespace cmd {

// Follows one video task until it ends: asks for its status at once and then
// every pollInterval seconds (5 when below 1), writing "Status: ..." and
// "Progress: N%" to standard error whenever the progress changed or the task
// is queued. Returns the "completed" status. Throws TaskFailed for "failed"
// (naming the answer's id), Timeout (naming id) when the deadline ends a wait,
// and a status request's own error unchanged.
oxlen::VideoStatus PollVideo(const platform::Deadline& deadline, const oxlen::Client& client, const std::string& id,
                             const std::string& model, std::int64_t pollInterval, const cli::Output& output);

// The TaskFailed error of a failed task's answer, naming its id and the
// reason; the answer is given up first, so that a large reason is held in
// no more than two copies while the message is made.
clierrors::CLIError TaskFailure(oxlen::VideoStatus status);

// The two report lines of one status answer, status first.
void PrintStatusLines(const cli::Output& output, const oxlen::VideoStatus& status);

}  // namespace cmd
