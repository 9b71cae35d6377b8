#pragma once

#include <string>
#include <vector>

namespace platform {

// The words the program was started with, after its name, in UTF-8. Called
// once at start-up: on Windows it also puts standard output and standard
// error in binary mode, so that no line feed gains a carriage return.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform
