#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "platform/environment.h"
#include "platform/home.h"

namespace platform {

namespace {

std::string homeFromPasswordDatabase() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  for (;;) {
    struct passwd entry{};
    struct passwd* found = nullptr;
    int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) {
      return std::string();
    }
    return std::string(found->pw_dir);
  }
}

}  // namespace

std::string HomeDir(const Environment& environment) {
  std::string home = environment.Get("HOME");
  if (!home.empty()) {
    return home;
  }
  home = homeFromPasswordDatabase();
  if (!home.empty()) {
    return home;
  }
  throw HomeNotFound("home directory not found: $HOME is not set and the password database has no home for this user");
}

}  // namespace platform
