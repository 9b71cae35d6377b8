#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/startup.h"

namespace platform {

StartState PrepareProcess() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A process started without standard output finds its writes refused already.
  return {};
}

}  // namespace platform
