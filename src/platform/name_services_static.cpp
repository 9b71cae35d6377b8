#include <nss.h>

#include "platform/name_services.h"

namespace platform {

void UseOwnNameServices() {
  // The lookup modules that the system's configuration may name (systemd,
  // sss, mdns...) are built for the system's C library, of another version
  // than the one inside this program, and are never loaded. The hosts file,
  // DNS and the password file are read by the C library itself, whatever the
  // configuration says.
  __nss_configure_lookup("hosts", "files dns");
  __nss_configure_lookup("passwd", "files");
}

}  // namespace platform
