// The application manifest as the built program carries it.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/wide_text_windows.h"

namespace {

// The manifest resource of the program; the build path is a Linux one, which
// Wine finds on the drive the tests run from.
std::string programManifest() {
  HMODULE program = LoadLibraryExW(platform::Widen(OXLEN_BINARY).c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (program == nullptr) {
    ADD_FAILURE() << "cannot load " << OXLEN_BINARY << ": " << GetLastError();
    return "";
  }
  std::string text;
  if (HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    if (HGLOBAL loaded = LoadResource(program, found)) {
      text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(program, found));
    }
  }
  FreeLibrary(program);
  return text;
}

TEST(ApplicationManifest, AsksForLongPathsUTF8AndNamesTheSupportedSystems) {
  const std::string manifest = programManifest();
  ASSERT_FALSE(manifest.empty()) << "no manifest resource";
  for (const char* wanted : {
           R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)",
           R"(<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>)",
           R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",  // Windows 10 and 11
           R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)",  // Windows 8.1
           R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
       }) {
    EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted << "\n" << manifest;
  }
}

}  // namespace
