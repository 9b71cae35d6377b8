#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/name_services.h"
#include "platform/startup.h"

namespace platform {

StartState PrepareProcess() {
  StartState state;
  // A refused write is an ordinary error the program reports itself; the
  // transport's no-signal option expects SIGPIPE to be ignored as well.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // open() takes the lowest free number, so each closed one of 0-2 is filled
  // in turn; a descriptor the program opens later can then never be taken
  // for standard output.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      if (fd == STDOUT_FILENO) state.OutputWasClosed = true;
      const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened != -1 && opened != fd) {
        close(opened);
      }
    }
  }
  UseOwnNameServices();
  return state;
}

}  // namespace platform
