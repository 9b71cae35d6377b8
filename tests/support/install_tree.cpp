/*
 * Runs the install step of the build tree through support::Run and makes a nonzero exit a fatal
 * test failure.
 */
#include "support/install_tree.h"

#include <gtest/gtest.h>

#include "support/run_binary.h"

namespace support {

void InstallBuildTree(const std::string& prefix, const std::string& destdir) {
#if defined(OXLEN_BUILD_DIR) && defined(OXLEN_CMAKE)
  RunOptions options;
  options.program = OXLEN_CMAKE;
  // nullopt removes a DESTDIR inherited from the caller's environment, which would otherwise move
  // the installed files below it.
  options.env["DESTDIR"] = destdir.empty() ? std::nullopt : std::optional<std::string>(destdir);
  const RunResult r = Run({"--install", OXLEN_BUILD_DIR, "--prefix", prefix}, options);
  // ASSERT returns from this function only; the calling test goes on unless it checks for a fatal
  // failure.
  ASSERT_EQ(r.exit, 0) << r.out << r.err;
#else
  (void)prefix;
  (void)destdir;
  FAIL() << "this build has no install rules";
#endif
}

}  // namespace support
