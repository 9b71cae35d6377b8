#include <iostream>

#include "cmd/root.h"
#include "platform/program_arguments.h"

int main(int argc, char** argv) {
  return cmd::Execute(platform::ProgramArguments(argc, argv), cli::Streams{std::cout, std::cerr});
}
