#include <stdexcept>

#include "platform/environment.h"
#include "platform/home.h"

namespace platform {

std::string HomeDir(const Environment& environment) {
  std::string home = environment.Get("USERPROFILE");
  if (home.empty()) {
    throw HomeNotFound("%userprofile% is not defined");
  }
  return home;
}

}  // namespace platform
