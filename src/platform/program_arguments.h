#pragma once

#include <string>
#include <vector>

namespace platform {

// The words the program was started with, after its name, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform
