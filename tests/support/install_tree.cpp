#include "support/install_tree.h"

#include <gtest/gtest.h>

#include "support/run_binary.h"

namespace support {

void InstallBuildTree(const std::string& prefix, const std::string& destdir) {
#if defined(OXLEN_BUILD_DIR) && defined(OXLEN_CMAKE)
  RunOptions options;
  options.Program = OXLEN_CMAKE;
  options.Env["DESTDIR"] = destdir.empty() ? std::nullopt : std::optional<std::string>(destdir);
  const RunResult r = Run({"--install", OXLEN_BUILD_DIR, "--prefix", prefix}, options);
  ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
#else
  (void)prefix;
  (void)destdir;
  FAIL() << "this build has no install rules";
#endif
}

}  // namespace support
