#include "cmd/root.h"

#include <chrono>
#include <exception>
#include <new>
#include <optional>
#include <thread>

#include "buildinfo/buildinfo.h"
#include "cli/execute.h"
#include "clierrors/clierrors.h"
#include "cmd/doctor.h"
#include "cmd/image.h"
#include "cmd/key.h"
#include "cmd/output.h"
#include "cmd/schema.h"
#include "cmd/service.h"
#include "cmd/video.h"
#include "config/config.h"
#include "json/writer.h"
#include "platform/environment.h"
#include "platform/file_manager_start.h"
#include "platform/program_arguments.h"

namespace cmd {

namespace {

constexpr int stdoutFd = 1;
constexpr int stderrFd = 2;

constexpr std::string_view fileManagerNotice =
    "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n";
// Long enough to read the notice before the window closes.
constexpr std::chrono::seconds fileManagerNoticeTime{5};

// Hands the envelope on to standard error as it is made.
class NoticeSink : public json::Sink {
 public:
  explicit NoticeSink(const cli::Output& output) : output_(output) {}
  void Append(std::string_view text) override { output_.Notice(text); }

 private:
  const cli::Output& output_;
};

int report(const cli::Output& output, const clierrors::CLIError& error) {
  // A small envelope leaves in one write; a large one in pieces, its message
  // never copied. A failure to write it cannot be reported anywhere; the
  // exit code stands.
  NoticeSink notice(output);
  json::BufferedSink sink(notice);
  clierrors::WriteEnvelope(error, sink);
  sink.Flush();
  return error.Exit;
}

// Reports the first CLIError in the chain of nested causes, the error itself
// first, where it stands (its message may be large: no copy); its exit code,
// or none when the chain holds no CLIError. The chains are the program's
// own, one or two links long.
std::optional<int> reportFirstCLIError(const cli::Output& output, const std::exception& error) {
  if (const auto* found = dynamic_cast<const clierrors::CLIError*>(&error)) {
    return report(output, *found);
  }
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    return reportFirstCLIError(output, cause);
  } catch (...) {
  }
  return std::nullopt;
}

int reportInternal(const cli::Output& output, const std::string& message) {
  return report(output,
                clierrors::CLIError(
                    {.Type = "internal", .Subtype = "unknown", .Message = message, .Exit = clierrors::ExitInternal}));
}

constexpr std::string_view apiKeyOption = "api-key";
constexpr std::string_view baseURLOption = "base-url";

// The values words give an option of the root, in each spelling the parser
// takes: "--name value" and "--name=value". A word that only looks like the
// option (another option's value, a word after "--") counts too: hiding
// more than the run uses shows nothing.
std::vector<std::string> optionValues(const std::vector<std::string>& words, std::string_view name) {
  const std::string spelled = "--" + std::string(name);
  std::vector<std::string> values;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == spelled && i + 1 < words.size()) {
      values.push_back(words[i + 1]);
    } else if (word.starts_with(spelled + "=")) {
      values.push_back(word.substr(spelled.size() + 1));
    }
  }
  return values;
}

// The secrets the command line and the environment name, hidden before the
// parser reads a word: its errors quote words.
void hideCommandLineSecrets(const Session& session, const std::vector<std::string>& words) {
  for (const std::string& key : optionValues(words, apiKeyOption)) HideAPIKey(session.Output, key);
  HideAPIKey(session.Output, session.Environment.Get(std::string(config::APIKeyVariable)));
  for (const std::string& baseURL : optionValues(words, baseURLOption)) HidePassword(session.Output, baseURL);
  HidePassword(session.Output, session.Environment.Get(std::string(BaseURLVariable)));
}

}  // namespace

std::unique_ptr<cli::Command> NewRootCmd(Session& session) {
  GlobalOptions& global = session.Options;
  auto root = std::make_unique<cli::Command>("oxlen", "Agent-friendly CLI for Oxlen image and video generation");
  root->Version = std::string(buildinfo::Version);
  cli::OptionSet& options = root->PersistentOptions();
  options.Text(&global.APIKey, std::string(apiKeyOption), "", "Oxlen API key (overrides OXLEN_API_KEY and saved key)");
  options.Text(&global.BaseURL, std::string(baseURLOption), "",
               "Oxlen API base URL (default: OXLEN_API_BASE_URL or " + std::string(DefaultBaseURL) + ")");
  options.Switch(&global.DryRun, "dry-run", false, "Print request payload without making API calls");
  // The secrets that options and environment name were hidden before the
  // words were read; these are the values the run goes on with, hidden once
  // more for certain. A saved key is hidden when it is read.
  root->PersistentPreRun = [&session](const cli::Invocation&) {
    HideAPIKey(session.Output, session.Options.APIKey);
    HidePassword(session.Output, ResolveBaseURL(session));
  };
  root->Add(NewKeyCmd(session));
  root->Add(NewImageCmd(session));
  root->Add(NewVideoCmd(session));
  root->Add(NewDoctorCmd(session));
  root->Add(NewSchemaCmd(session));
  return root;
}

int Execute(const std::vector<std::string>& args, Session& session) {
  const cli::Output& output = session.Output;
  try {
    try {
      hideCommandLineSecrets(session, args);
      const std::unique_ptr<cli::Command> root = NewRootCmd(session);
      cli::Execute(*root, args, output);
      return clierrors::ExitOK;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      if (const std::optional<int> exit = reportFirstCLIError(output, error)) return *exit;
      return reportInternal(output, error.what());
    } catch (...) {
      return reportInternal(output, "unknown error");
    }
  } catch (const std::bad_alloc&) {
    // Also when reporting another failure ran out: what was kept back and
    // any envelope begun give way to the fixed one.
    output.Urgent(clierrors::OutOfMemoryEnvelope);
    return clierrors::ExitInternal;
  }
}

int Execute(const std::vector<std::string>& args, const cli::Output& output) {
  Session session{
      .Options = {}, .Output = output, .Clock = platform::SteadyClock(), .Environment = platform::ProcessEnvironment()};
  return Execute(args, session);
}

int Execute(int argc, char** argv, const platform::StartState& start) {
  DescriptorStream out(stdoutFd, "standard output", start.OutputWasClosed);
  DescriptorStream err(stderrFd, "standard error");
  try {
    const cli::Output output(out, err);
    if (platform::StartedFromFileManager()) {
      output.Notice(fileManagerNotice);
      std::this_thread::sleep_for(fileManagerNoticeTime);
      return clierrors::ExitInternal;
    }
    return Execute(platform::ProgramArguments(argc, argv), output);
  } catch (const std::bad_alloc&) {
    // Memory ran out before the run began: nothing was written yet.
    err.WriteUrgently(clierrors::OutOfMemoryEnvelope);
    return clierrors::ExitInternal;
  }
}

}  // namespace cmd
