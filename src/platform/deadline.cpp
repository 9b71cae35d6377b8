#include "platform/deadline.h"

#include <thread>

namespace platform {

Deadline::Clock::duration Deadline::remaining() const {
  auto left = at_ - Clock::now();
  return left > Clock::duration::zero() ? left : Clock::duration::zero();
}

bool Deadline::waitFor(Clock::duration span) const {
  auto wake = Clock::now() + span;
  if (wake < at_) {
    std::this_thread::sleep_until(wake);
    return true;
  }
  std::this_thread::sleep_until(at_);
  return false;
}

}  // namespace platform
