#include "platform/name_services.h"

namespace platform {

void UseOwnNameServices() {}

}  // namespace platform
