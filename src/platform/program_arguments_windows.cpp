#include "platform/program_arguments.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/handle_windows.h"
#include "platform/wide_text_windows.h"

namespace platform {

// The narrow argv holds the words in the ANSI code page, where characters
// outside it are lost: the wide command line has them all.
std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  const LocalMemory<wchar_t*> words(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!words.Valid()) {
    return args;
  }
  for (int i = 1; i < count; ++i) {
    args.push_back(Narrow(words.Get()[i]));
  }
  return args;
}

}  // namespace platform
