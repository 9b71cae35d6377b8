#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cwchar>
#include <cwctype>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/handle_windows.h"
#include "platform/process.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace {

std::system_error lastError(const std::string& context) {
  return std::system_error(static_cast<int>(GetLastError()), std::system_category(), context);
}

struct Pipe {
  KernelHandle Read;
  KernelHandle Write;
};

// Neither end is inheritable; the child's end is duplicated for it later.
Pipe makePipe() {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, 0)) {
    throw lastError("pipe");
  }
  return Pipe{KernelHandle(read), KernelHandle(write)};
}

KernelHandle inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    throw lastError("duplicate handle");
  }
  return KernelHandle(copy);
}

KernelHandle openNullDevice() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  KernelHandle device(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  OPEN_EXISTING, 0, nullptr));
  if (!device.Valid()) {
    throw lastError("open NUL");
  }
  return device;
}

// Owns a started child: whatever way the caller leaves, the child is waited
// for, and ended first if its result is no longer wanted.
class ChildProcess {
 public:
  explicit ChildProcess(HANDLE process) : process_(process) {}
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { end(); }

  // Ends the child at once; its pipes break, so nothing waits on it any more.
  void end() {
    if (process_.Valid()) {
      TerminateProcess(process_.Get(), 1);
      WaitForSingleObject(process_.Get(), INFINITE);
      process_.Reset();
    }
  }

  // Whether the child ends within milliseconds.
  bool endsWithin(DWORD milliseconds) const {
    return WaitForSingleObject(process_.Get(), milliseconds) == WAIT_OBJECT_0;
  }

  DWORD wait() {
    WaitForSingleObject(process_.Get(), INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process_.Get(), &code);
    process_.Reset();
    return code;
  }

 private:
  KernelHandle process_;
};

class ProgramNotFound : public std::system_error {
 public:
  explicit ProgramNotFound(const std::string& program)
      : std::system_error(std::make_error_code(std::errc::no_such_file_or_directory)),
        text_(program + ": executable file not found in %PATH%") {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

std::wstring lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
  return text;
}

bool isFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool isAbsolute(std::string_view path) {
  return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
         (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'));
}

// The file extensions that make a name runnable, lower case, from %PATHEXT%.
std::vector<std::wstring> executableExtensions() {
  std::string list = GetEnv("PATHEXT");
  if (list.empty()) {
    list = ".com;.exe;.bat;.cmd";
  }
  std::vector<std::wstring> extensions;
  std::size_t position = 0;
  while (position <= list.size()) {
    std::size_t end = std::min(list.find(';', position), list.size());
    std::string extension = list.substr(position, end - position);
    position = end + 1;
    if (!extension.empty()) {
      extensions.push_back(lower(Widen(extension.front() == '.' ? extension : "." + extension)));
    }
  }
  return extensions;
}

// path as given when it names a file with a runnable extension, else path
// with the first runnable extension that names a file.
std::optional<std::wstring> runnableFile(const std::wstring& path, const std::vector<std::wstring>& extensions) {
  const std::size_t dot = path.find_last_of(L'.');
  const std::size_t separator = path.find_last_of(L"\\/");
  if (dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator)) {
    const std::wstring extension = lower(path.substr(dot));
    if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end() && isFile(path)) {
      return path;
    }
  }
  for (const std::wstring& extension : extensions) {
    if (isFile(path + extension)) {
      return path + extension;
    }
  }
  return std::nullopt;
}

// One argument quoted so that the C runtime's parser of the child gives it
// back exactly: backslashes double only before a quote.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

bool sameName(const std::string& entry, const std::string& name) {
  if (entry.size() <= name.size() || entry[name.size()] != '=') {
    return false;
  }
  return CompareStringOrdinal(Widen(entry.substr(0, name.size())).c_str(), -1, Widen(name).c_str(), -1, TRUE) ==
         CSTR_EQUAL;
}

// The block CreateProcessW takes: "NAME=value" entries, each ended by a
// zero, and one more zero. Names compare without regard to case.
std::wstring environmentBlock(const ProcessLaunch& launch) {
  std::vector<std::string> entries;
  if (launch.Environment) {
    entries = *launch.Environment;
  } else {
    wchar_t* current = GetEnvironmentStringsW();
    if (current != nullptr) {
      for (const wchar_t* entry = current; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        entries.push_back(Narrow(entry));
      }
      FreeEnvironmentStringsW(current);
    }
  }
  for (const auto& [name, value] : launch.EnvChanges) {
    std::erase_if(entries, [&](const std::string& entry) { return sameName(entry, name); });
    if (value) {
      entries.push_back(name + "=" + *value);
    }
  }
  std::wstring block;
  for (const std::string& entry : entries) {
    block += Widen(entry);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// The list of handles the child may inherit, and nothing else: another
// thread's inheritable handles stay out of it.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      throw lastError("attribute list");
    }
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      throw lastError("attribute list");
    }
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  ~InheritedHandles() { DeleteProcThreadAttributeList(list_); }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Reads a pipe to its end on a thread of its own; join() hands over what
// came, or rethrows what went wrong there.
class PipeReader {
 public:
  PipeReader(KernelHandle from, std::string& into, std::string program)
      : from_(std::move(from)), into_(into), program_(std::move(program)) {
    if (from_.Valid()) {
      thread_ = std::thread([this] { run(); });
    }
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  ~PipeReader() {
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  void join() {
    if (thread_.joinable()) {
      thread_.join();
    }
    if (failure_) {
      std::rethrow_exception(failure_);
    }
  }

 private:
  void run() {
    try {
      char buffer[65536];
      for (;;) {
        DWORD got = 0;
        if (!::ReadFile(from_.Get(), buffer, sizeof buffer, &got, nullptr)) {
          if (GetLastError() == ERROR_BROKEN_PIPE) {
            return;
          }
          throw lastError("read from " + program_);
        }
        if (got == 0) {
          return;
        }
        into_.append(buffer, got);
      }
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  KernelHandle from_;
  std::string& into_;
  std::string program_;
  std::exception_ptr failure_;
  std::thread thread_;
};

// Writes the child's whole input on a thread of its own, then closes the pipe;
// a child that stops reading ends the writing.
class PipeWriter {
 public:
  PipeWriter(KernelHandle to, std::string_view data) : to_(std::move(to)), data_(data) {
    if (to_.Valid()) {
      thread_ = std::thread([this] { run(); });
    }
  }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;
  ~PipeWriter() {
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  void run() {
    while (!data_.empty()) {
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data_.size(), 1u << 20));
      DWORD written = 0;
      if (!WriteFile(to_.Get(), data_.data(), chunk, &written, nullptr)) {
        break;  // the child will read no more; its exit status tells the rest
      }
      data_.remove_prefix(written);
    }
    to_.Reset();
  }

  KernelHandle to_;
  std::string_view data_;
  std::thread thread_;
};

// Returns once the child has ended, waiting for it in steps of the limit's
// clock; throws ProcessTimedOut once the limit passes first.
void waitWithin(const ChildProcess& child, const Deadline& limit, const std::string& program) {
  for (;;) {
    const bool ended = limit.WaitForReady(ProcessPollStep, [&](Clock::Duration block) {
      const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(block).count();
      return child.endsWithin(static_cast<DWORD>(std::min<decltype(milliseconds)>(milliseconds, INFINITE - 1)));
    });
    if (ended) return;
    if (limit.Expired()) {
      throw ProcessTimedOut(program);
    }
  }
}

}  // namespace

// Names are looked up in the absolute directories of %PATH% only: the working
// directory never supplies the program. Without a runnable extension, those
// of %PATHEXT% are tried in turn.
std::string FindProgram(const std::string& program) {
  const std::vector<std::wstring> extensions = executableExtensions();
  if (program.find_first_of("/\\:") != std::string::npos) {
    if (std::optional<std::wstring> found = runnableFile(Widen(program), extensions)) {
      return Narrow(*found);
    }
    throw ProgramNotFound(program);
  }
  if (!program.empty()) {
    std::string searchPath = GetEnv("PATH");
    std::size_t position = 0;
    while (position <= searchPath.size()) {
      std::size_t end = std::min(searchPath.find(';', position), searchPath.size());
      std::string directory = searchPath.substr(position, end - position);
      position = end + 1;
      if (directory.size() >= 2 && directory.front() == '"' && directory.back() == '"') {
        directory = directory.substr(1, directory.size() - 2);
      }
      if (!isAbsolute(directory)) {
        continue;
      }
      std::string candidate = JoinPath({directory, program});
      if (std::optional<std::wstring> found = runnableFile(Widen(candidate), extensions)) {
        return Narrow(*found);
      }
    }
  }
  throw ProgramNotFound(program);
}

ProcessResult RunProcess(const ProcessLaunch& launch) {
  const std::string path = FindProgram(launch.Program);
  if (!launch.WorkingDirectory.empty()) {
    DWORD attributes = GetFileAttributesW(Widen(launch.WorkingDirectory).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      throw SystemError(ENOENT, "chdir " + launch.WorkingDirectory);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      throw SystemError(ENOTDIR, "chdir " + launch.WorkingDirectory);
    }
  }

  std::wstring commandLine;
  appendQuoted(commandLine, Widen(launch.Program));
  for (const std::string& argument : launch.Args) {
    commandLine += L' ';
    appendQuoted(commandLine, Widen(argument));
  }
  std::wstring environment = environmentBlock(launch);

  KernelHandle childInput;
  KernelHandle childOutput;
  KernelHandle childErrors;
  KernelHandle input;   // our end of the child's standard input
  KernelHandle output;  // our end of the child's standard output
  KernelHandle errors;  // our end of the child's standard error
  if (launch.Stdin.empty()) {
    childInput = openNullDevice();
  } else {
    Pipe pipe = makePipe();
    childInput = inheritable(pipe.Read.Get());
    input = std::move(pipe.Write);
  }
  auto prepareOutput = [](ChildOutput mode, KernelHandle& childEnd, KernelHandle& ourEnd) {
    if (mode == ChildOutput::Discard) {
      childEnd = openNullDevice();
    } else {
      Pipe pipe = makePipe();
      childEnd = inheritable(pipe.Write.Get());
      ourEnd = std::move(pipe.Read);
    }
  };
  prepareOutput(launch.Stdout, childOutput, output);
  prepareOutput(launch.Stderr, childErrors, errors);

  InheritedHandles inherited({childInput.Get(), childOutput.Get(), childErrors.Get()});
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = childInput.Get();
  startup.StartupInfo.hStdOutput = childOutput.Get();
  startup.StartupInfo.hStdError = childErrors.Get();
  startup.lpAttributeList = inherited.get();
  PROCESS_INFORMATION started{};
  const std::wstring directory = Widen(launch.WorkingDirectory);
  if (!CreateProcessW(Widen(path).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, environment.data(),
                      directory.empty() ? nullptr : directory.c_str(), &startup.StartupInfo, &started)) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      throw SystemError(ENOENT, "start " + path);
    }
    throw std::system_error(static_cast<int>(error), std::system_category(), "start " + path);
  }
  ChildProcess child(started.hProcess);
  KernelHandle thread(started.hThread);
  thread.Reset();  // only the process is waited for
  childInput.Reset();
  childOutput.Reset();
  childErrors.Reset();

  ProcessResult result;
  bool timedOut = false;
  {
    PipeWriter writer(std::move(input), launch.Stdin);
    PipeReader errorReader(std::move(errors), result.Stderr, launch.Program);
    PipeReader outputReader(std::move(output), result.Stdout, launch.Program);
    try {
      if (launch.Limit != nullptr) {
        waitWithin(child, *launch.Limit, launch.Program);
      }
      outputReader.join();
      errorReader.join();
    } catch (const ProcessTimedOut&) {
      child.end();  // its pipes break: the readers end with what came
      timedOut = true;
    } catch (...) {
      child.end();  // else a child that waits to be read would keep the writer waiting
      throw;
    }
  }
  if (timedOut) {
    // With what the child wrote before it was stopped, for whoever must say why.
    throw ProcessTimedOut(launch.Program, std::move(result.Stdout), std::move(result.Stderr));
  }
  result.ExitCode = static_cast<int>(child.wait());
  return result;
}

}  // namespace platform
