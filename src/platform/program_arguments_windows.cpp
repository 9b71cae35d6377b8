#include "platform/program_arguments.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/wide_text_windows.h"

namespace platform {

// The narrow argv holds the words in the ANSI code page, where characters
// outside it are lost: the wide command line has them all.
std::vector<std::string> ProgramArguments(int, char**) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> args;
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) {
    return args;
  }
  for (int i = 1; i < count; ++i) {
    args.push_back(Narrow(words[i]));
  }
  LocalFree(words);
  return args;
}

}  // namespace platform
