#pragma once

#include <string>

namespace support {

// Installs the build tree (program, completion scripts, manual page) with
// `cmake --install` under prefix, below destdir when that is not empty.
// Fails the test on error.
void InstallBuildTree(const std::string& prefix, const std::string& destdir = "");

}  // namespace support
