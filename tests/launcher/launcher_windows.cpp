// Starts a program the way a Windows parent does, for the end-to-end tests
// under Wine: "launcher PROGRAM ARGS..." runs the rest of its own command line
// as it came (so the program splits the very same text), with standard
// handles passed on, and ends with the program's exit code. Wine gives a
// program started from Linux a USERPROFILE of its own; a Windows parent can
// set one for its child: OXLEN_TEST_USERPROFILE, when set, becomes the
// child's USERPROFILE and is not passed on itself.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/handle_windows.h"

namespace {

// The command line without its first word (the launcher), split the way
// programs split it: a quoted first word ends at the next quote.
const wchar_t* afterFirstWord(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

void passOn(DWORD which, HANDLE& to) {
  to = GetStdHandle(which);
  if (to != nullptr && to != INVALID_HANDLE_VALUE) SetHandleInformation(to, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

}  // namespace

int wmain() {
  std::wstring rest = afterFirstWord(GetCommandLineW());
  if (rest.empty()) {
    std::fputws(L"usage: launcher PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  wchar_t profile[32768];
  DWORD length = GetEnvironmentVariableW(L"OXLEN_TEST_USERPROFILE", profile, 32768);
  if (length > 0 && length < 32768) {
    SetEnvironmentVariableW(L"USERPROFILE", profile);
    SetEnvironmentVariableW(L"OXLEN_TEST_USERPROFILE", nullptr);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  passOn(STD_INPUT_HANDLE, startup.hStdInput);
  passOn(STD_OUTPUT_HANDLE, startup.hStdOutput);
  passOn(STD_ERROR_HANDLE, startup.hStdError);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, rest.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
    std::fwprintf(stderr, L"launcher: cannot start %ls: error %lu\n", rest.c_str(), GetLastError());
    return 127;
  }
  const platform::KernelHandle process(child.hProcess);
  platform::KernelHandle thread(child.hThread);
  thread.Reset();  // only the process is waited for
  WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.Get(), &code);
  return static_cast<int>(code);
}
