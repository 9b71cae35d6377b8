#pragma once

namespace platform {

// What PrepareProcess found.
struct StartState {
  // Standard output was closed when the program started; it is on the null
  // device now, and a result written there is lost.
  bool OutputWasClosed = false;
};

// Puts the process in the state the rest of the program relies on; main calls
// it before anything else runs. On POSIX: a closed output pipe and a file-size
// limit make writes fail instead of killing the program (SIGPIPE and SIGXFSZ
// ignored), and descriptors 0-2 are open (on the null device when they were
// closed), so that no file the program opens takes their place, and the
// static program looks names up without the system's modules
// (UseOwnNameServices). On Windows:
// standard input, output and error are binary, so that no line feed gains a
// carriage return.
StartState PrepareProcess();

}  // namespace platform
