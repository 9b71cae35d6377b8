#include "cmd/polling.h"

#include <chrono>
#include <utility>

#include "clierrors/clierrors.h"
#include "cmd/output.h"

namespace cmd {

namespace {

constexpr std::int64_t defaultPollSeconds = 5;

}  // namespace

clierrors::CLIError TaskFailure(oxlen::VideoStatus status) {
  const std::string id = status.StableID().Raw();
  const oxlen::ServiceText reason = status.FailureReason();
  status = {};
  return clierrors::TaskFailed(id, reason.Raw());
}

void PrintStatusLines(const cli::Output& output, const oxlen::VideoStatus& status) {
  PrintProgress(output, "Status: ", status.Status);
  PrintProgress(output, "Progress: " + std::to_string(status.Progress) + "%");
}

oxlen::VideoStatus PollVideo(const platform::Deadline& deadline, const oxlen::Client& client, const std::string& id,
                             const std::string& model, std::int64_t pollInterval, const cli::Output& output) {
  const platform::Deadline::Clock::Duration interval =
      platform::Deadline::Seconds(pollInterval >= 1 ? pollInterval : defaultPollSeconds);
  // Nothing printed yet. A first answer of -1 therefore counts as unchanged.
  std::int64_t lastPrintedProgress = -1;

  for (;;) {
    oxlen::VideoStatus status = client.GetVideoStatus(deadline, id, model);

    // A queued task reports on every answer so the user sees it is still alive.
    if (status.Progress != lastPrintedProgress || status.IsQueued()) {
      PrintStatusLines(output, status);
      lastPrintedProgress = status.Progress;
    }
    if (status.IsFailed()) throw TaskFailure(std::move(status));
    if (status.IsCompleted()) return status;

    // Any other word, known or not, means the task is still going.
    if (!deadline.WaitFor(interval)) throw clierrors::Timeout(id);
  }
}

}  // namespace cmd
