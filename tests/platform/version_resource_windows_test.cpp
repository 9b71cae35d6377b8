// The version resource as the built program carries it and Explorer shows it
// under Properties, read back through the system's own calls.
#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/wide_text_windows.h"

namespace {

// The copyright line of LICENSE, or nothing without the file.
std::string licenseCopyright() {
  std::ifstream license(OXLEN_SOURCE_DIR "/LICENSE");
  std::string line;
  while (std::getline(license, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line.compare(start, 10, "Copyright ") == 0) {
      const std::size_t end = line.find_last_not_of(" \t\r");
      return line.substr(start, end + 1 - start);
    }
  }
  return "";
}

TEST(VersionResource, CarriesTheVersionDescriptionAndCopyright) {
  const std::wstring program = platform::Widen(OXLEN_BINARY);
  DWORD unused = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &unused);
  ASSERT_NE(size, 0u) << "no version resource: " << GetLastError();
  std::vector<char> resource(size);
  ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, resource.data())) << GetLastError();

  void* found = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(resource.data(), L"\\", &found, &length));
  const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(found);
  const std::string numbers =
      std::to_string(HIWORD(fixed.dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed.dwFileVersionMS)) + "." +
      std::to_string(HIWORD(fixed.dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed.dwFileVersionLS));
  EXPECT_EQ(numbers, OXLEN_VERSION ".0");
  EXPECT_EQ(fixed.dwProductVersionMS, fixed.dwFileVersionMS);
  EXPECT_EQ(fixed.dwProductVersionLS, fixed.dwFileVersionLS);
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));

  // The strings of the language and code page the resource names first.
  ASSERT_TRUE(VerQueryValueW(resource.data(), L"\\VarFileInfo\\Translation", &found, &length));
  ASSERT_GE(length, 2 * sizeof(WORD));
  const WORD* translation = static_cast<const WORD*>(found);
  wchar_t block[64];
  swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
  const auto text = [&](const wchar_t* name) {
    void* value = nullptr;
    UINT characters = 0;
    if (!VerQueryValueW(resource.data(), (std::wstring(block) + name).c_str(), &value, &characters)) {
      return std::string("(none)");
    }
    // The count includes the final null where there is one.
    std::wstring wide(static_cast<const wchar_t*>(value), characters);
    while (!wide.empty() && wide.back() == L'\0') wide.pop_back();
    return platform::Narrow(wide);
  };
  EXPECT_EQ(text(L"FileVersion"), OXLEN_VERSION);
  EXPECT_EQ(text(L"ProductVersion"), OXLEN_VERSION);
  EXPECT_EQ(text(L"ProductName"), "oxlen");
  EXPECT_EQ(text(L"OriginalFilename"), "oxlen.exe");
  EXPECT_EQ(text(L"FileDescription"), "Command-line client of the Oxlen image and video generation service");
  const std::string copyright = text(L"LegalCopyright");
  if (const std::string license = licenseCopyright(); !license.empty()) {
    EXPECT_EQ(copyright, license);
  } else {
    EXPECT_TRUE(std::regex_match(copyright, std::regex(R"(Copyright \(c\) 20\d\d(-20\d\d)? The oxlen authors)")))
        << copyright;
  }
}

}  // namespace
