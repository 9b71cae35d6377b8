#include "cmd/root.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
  const platform::StartState start = platform::PrepareProcess();
  return cmd::Execute(argc, argv, start);
}
