#include "cmd/root.h"

#include <exception>
#include <optional>

#include "buildinfo/buildinfo.h"
#include "cli/execute.h"
#include "clierrors/clierrors.h"
#include "cmd/doctor.h"
#include "cmd/image.h"
#include "cmd/key.h"
#include "cmd/schema.h"
#include "cmd/video.h"

namespace cmd {

GlobalOptions globalOptions;

namespace {

constexpr int stderrFd = 2;

// The first CLIError in the chain of nested causes, the error itself first.
std::optional<clierrors::CLIError> findCLIError(const std::exception& error) {
  if (const auto* found = dynamic_cast<const clierrors::CLIError*>(&error)) {
    return *found;
  }
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    return findCLIError(cause);
  } catch (...) {
  }
  return std::nullopt;
}

int report(const clierrors::CLIError& error) {
  // A failure to write the envelope cannot be reported anywhere; the exit code stands.
  (void)clierrors::WriteJSON(stderrFd, error);
  return error.Exit;
}

int reportInternal(const std::string& message) {
  return report(clierrors::New("internal", "unknown", message, "", clierrors::ExitInternal));
}

}  // namespace

std::unique_ptr<cli::Command> newRootCmd() {
  globalOptions = GlobalOptions{};
  auto root = std::make_unique<cli::Command>("oxlen", "Agent-friendly CLI for Oxlen image and video generation");
  root->Version = std::string(buildinfo::Version);
  cli::OptionSet& options = root->PersistentOptions();
  options.Text(&globalOptions.APIKey, "api-key", "", "Oxlen API key (overrides OXLEN_API_KEY and saved key)");
  options.Text(&globalOptions.BaseURL, "base-url", "",
               "Oxlen API base URL (default: OXLEN_API_BASE_URL or " + std::string(DefaultBaseURL) + ")");
  options.Switch(&globalOptions.DryRun, "dry-run", false, "Print request payload without making API calls");
  root->Add(newKeyCmd());
  root->Add(newImageCmd());
  root->Add(newVideoCmd());
  root->Add(newDoctorCmd());
  root->Add(newSchemaCmd());
  return root;
}

int Execute(const std::vector<std::string>& args, cli::Streams streams) {
  try {
    const std::unique_ptr<cli::Command> root = newRootCmd();
    cli::Execute(*root, args, streams);
    streams.out.flush();
    return clierrors::ExitOK;
  } catch (const std::exception& error) {
    // Whatever the command wrote before failing leaves before the envelope.
    streams.out.flush();
    streams.err.flush();
    if (const std::optional<clierrors::CLIError> found = findCLIError(error)) {
      return report(*found);
    }
    return reportInternal(error.what());
  } catch (...) {
    streams.out.flush();
    streams.err.flush();
    return reportInternal("unknown error");
  }
}

}  // namespace cmd
