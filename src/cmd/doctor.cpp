#include "cmd/doctor.h"

#include <stdexcept>

namespace cmd {

std::unique_ptr<cli::Command> newDoctorCmd() {
  auto doctor = std::make_unique<cli::Command>("doctor", "Check Oxlen CLI configuration and connectivity");
  auto offline = std::make_shared<bool>(false);
  doctor->LocalOptions().Switch(offline.get(), "offline", false, "Skip network checks");
  doctor->Run = [offline](const cli::Invocation&) { runDoctor(*offline); };
  return doctor;
}

void runDoctor(bool /*offline*/) { throw std::runtime_error("oxlen doctor is not available yet"); }

}  // namespace cmd
