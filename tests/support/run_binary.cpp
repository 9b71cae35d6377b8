#include "support/run_binary.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/environment.h"
#include "platform/process.h"

extern char** environ;

namespace support {

namespace {

// rfind with position 0 is a prefix test: OXLEN_X matches, MY_OXLEN_X does not. Names compare by
// exact case, hence both spellings of each proxy variable.
bool scrubbed(const std::string& name) {
  static const char* const proxies[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                        "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};
  if (name.rfind("OXLEN_", 0) == 0) return true;
  for (const char* p : proxies)
    if (name == p) return true;
  return false;
}

// Created at the first call and kept until the process exits, so a file that one run leaves there
// is seen by the next run in the same process.
const std::string& emptyHome() {
  static TempDir home;
  return home.Path();
}

const std::string& emptyConfigDirectory() {
  static TempDir config;
  return config.Path();
}

std::vector<std::string> childEnvironment(const Env& overrides) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // The first = ends the name: A=b=c gives A and b=c.
    auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    std::string name = entry.substr(0, eq);
    if (!scrubbed(name)) vars[name] = entry.substr(eq + 1);
  }
  // The defaults come after the inherited variables and before the overrides, so a test can
  // replace or remove them, and can also set a name that was scrubbed.
  vars["HOME"] = emptyHome();
  if (UnderRunner() && !UnderLauncher()) vars["OXLEN_CONFIG_DIR"] = emptyConfigDirectory();
  for (const auto& [name, value] : overrides) {
    if (value)
      vars[name] = *value;
    else
      vars.erase(name);
  }
  // Wine shows the Linux file system as drive Z:.
  if (UnderLauncher() && vars.count("HOME")) {
    // Worked out after the overrides so that it follows a HOME set by the test: /tmp/h becomes
    // Z:\tmp\h.
    std::string profile = "Z:" + vars["HOME"];
    std::replace(profile.begin(), profile.end(), '/', '\\');
    vars["OXLEN_TEST_USERPROFILE"] = profile;
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

// The command for args with the given launcher (used only under it).
std::vector<std::string> commandWith(const std::vector<std::string>& args, const std::string& launcher) {
#ifdef OXLEN_BINARY
  std::string program = OXLEN_BINARY;
#else
  std::string program;
#endif
  // Another build's program runs in the Linux build's tests, the Windows one
  // under Wine, the arm64 one under an emulator: OXLEN_TEST_BINARY names it,
  // OXLEN_TEST_RUNNER the program that runs it. The launcher,
  // OXLEN_TEST_LAUNCHER, starts the Windows one as a Windows parent would.
  if (std::string binary = platform::GetEnv("OXLEN_TEST_BINARY"); !binary.empty()) program = binary;
  std::vector<std::string> command = {program};
  if (std::string runner = platform::GetEnv("OXLEN_TEST_RUNNER"); !runner.empty()) {
    if (UnderLauncher()) command.insert(command.begin(), launcher);
    command.insert(command.begin(), runner);
  }
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

}  // namespace

std::vector<std::string> ProgramCommand(const std::vector<std::string>& args) {
  return commandWith(args, platform::GetEnv("OXLEN_TEST_LAUNCHER"));
}

RunResult Run(const std::vector<std::string>& args, const Env& env) {
  RunOptions options;
  options.Env = env;
  return Run(args, options);
}

RunResult Run(const std::vector<std::string>& args, const RunOptions& options) {
  platform::ProcessLaunch launch;
  launch.Program = options.Program;
  launch.Args = args;
  std::optional<TempDir> parentDir;
  if (options.Program.empty()) {
    std::string launcher = platform::GetEnv("OXLEN_TEST_LAUNCHER");
    if (UnderLauncher() && !options.ParentName.empty()) {
      parentDir.emplace();
      const std::string copy = parentDir->Path() + "/" + options.ParentName;
      std::filesystem::copy_file(launcher, copy);
      launcher = copy;
    }
    std::vector<std::string> command = commandWith(args, launcher);
    launch.Program = command.front();
    launch.Args.assign(command.begin() + 1, command.end());
  }
  if (!options.ParentName.empty() && !parentDir) {
    throw std::logic_error("a parent name needs the launcher (OXLEN_TEST_LAUNCHER)");
  }
  if (options.DescriptorLimit) {
    if (UnderRunner()) throw std::logic_error("no descriptor limit for a Windows program");
    launch.Args.insert(
        launch.Args.begin(),
        {"-c", "ulimit -n " + std::to_string(*options.DescriptorLimit) + " && exec \"$0\" \"$@\"", launch.Program});
    launch.Program = "/bin/sh";
  }
  if (options.DiscardOut) launch.Stdout = platform::ChildOutput::Discard;
  launch.Stdin = options.StdinData;
  launch.Environment = childEnvironment(options.Env);
  launch.WorkingDirectory = options.Cwd;
  const platform::Deadline limit(options.TimeLimit);
  launch.Limit = &limit;
  platform::ProcessResult ended;
  try {
    ended = platform::RunProcess(launch);
  } catch (const platform::ProcessTimedOut& timedOut) {
    throw std::runtime_error(timedOut.what() + (" (" + std::to_string(options.TimeLimit.count()) + " s)") +
                             "\nstandard output:\n" + timedOut.Stdout() + "\nstandard error:\n" + timedOut.Stderr());
  }
  RunResult result;
  result.Exit = ended.Signal ? 128 + ended.Signal : ended.ExitCode;
  result.Out = std::move(ended.Stdout);
  result.Err = std::move(ended.Stderr);
  return result;
}

bool UnderRunner() {
  // An emulator running a Linux program of another architecture passes the
  // environment and the file system through as they are: only Wine differs.
  return !platform::GetEnv("OXLEN_TEST_RUNNER").empty() && platform::GetEnv("OXLEN_TEST_BINARY").ends_with(".exe");
}

bool UnderLauncher() { return UnderRunner() && !platform::GetEnv("OXLEN_TEST_LAUNCHER").empty(); }

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("oxlen-test-" + std::to_string(random()));
    std::error_code error;
    // Returns false without an error when the name is already taken, and the loop tries another
    // number. A real error, such as a missing base directory, is thrown at once.
    if (std::filesystem::create_directory(candidate, error)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
      path_ = candidate.string();
      return;
    }
    if (error) throw std::system_error(error, "create " + candidate.string());
  }
  throw std::runtime_error("no free name for a temporary directory in " + base.string());
}

TempDir::~TempDir() {
  // A destructor must not throw, so errors are collected here and dropped. The loop below changes
  // an entry's mode before increment steps into it, which lets it enter a locked subdirectory.
  std::error_code ignored;
  // Restore write permission so tests that lock files down can still be cleaned.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& content, int mode) const {
  std::filesystem::path full = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(full.parent_path());
  {
    // The inner block closes the file, and so writes out its content, before the mode is set.
    std::ofstream file(full, std::ios::binary | std::ios::trunc);
    file << content;
  }
  // Sets the exact mode, whatever the umask was when the file was created.
  std::filesystem::permissions(full, static_cast<std::filesystem::perms>(mode));
  return full.string();
}

// Stream errors are not checked: a file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Directory iteration has no defined order, so the names are sorted to be comparable. A missing
// directory throws.
std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace support
