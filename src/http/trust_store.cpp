#include "http/trust_store.h"

#include <filesystem>
#include <system_error>

#include "platform/environment.h"

namespace http {

TrustStore TrustStoreFromEnvironment() { return {platform::GetEnv("SSL_CERT_FILE"), platform::GetEnv("SSL_CERT_DIR")}; }

TrustStore FindTrustStore(const std::string& root) {
  TrustStore named = TrustStoreFromEnvironment();
  if (!named.File.empty() || !named.Directory.empty()) return named;
  // A path that cannot be looked at (a directory without search permission
  // on the way) counts as missing.
  std::error_code ignored;
  for (const char* file : BundleFiles) {
    const std::string path = root + file;
    if (std::filesystem::is_regular_file(path, ignored)) return {path, ""};
  }
  const std::string directory = root + BundleDirectory;
  if (std::filesystem::is_directory(directory, ignored)) return {"", directory};
  return {};
}

}  // namespace http
