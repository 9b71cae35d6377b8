/*
 * Prepares the process first, then returns the result of cmd::Execute as the exit status.
 */
#include "cmd/root.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
  platform::PrepareProcess();
  return cmd::Execute(argc, argv);
}
