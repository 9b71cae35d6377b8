/*
 * Joins the version set by the build with the operating system and processor names to identify the
 * program to servers.
 */
#include "buildinfo/buildinfo.h"

#include "platform/system_name.h"

#ifndef OXLEN_VERSION
#error "OXLEN_VERSION must be defined by the build"
#endif

namespace buildinfo {

namespace {

// Chosen by the compiler's target macros, so it names the build target, not the host.
constexpr std::string_view targetArch =
#if defined(__x86_64__) || defined(_M_X64)
    "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    "arm64";
#elif defined(__i386__) || defined(_M_IX86)
    "386";
#else
    "unknown";
#endif

}  // namespace

const std::string_view Version = OXLEN_VERSION;

std::string UserAgent() {
  return "oxlen-cli/" + std::string(Version) + " (" + std::string(platform::OperatingSystemName()) + "/" +
         std::string(targetArch) + ")";
}

}  // namespace buildinfo
