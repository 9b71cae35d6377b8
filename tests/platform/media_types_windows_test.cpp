#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/handle_windows.h"
#include "platform/media_types.h"

namespace {

// A file type of the test's own in the classes table, deleted again when the
// test ends. Written through HKEY_CLASSES_ROOT itself: Wine does not merge the
// user's part into it.
class RegisteredType {
 public:
  RegisteredType(const wchar_t* extension, const wchar_t* mediaType) : path_(extension) {
    platform::RegistryKey key;
    status_ = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                                nullptr);
    if (status_ != ERROR_SUCCESS) return;
    created_ = true;
    const DWORD bytes = static_cast<DWORD>((std::wstring(mediaType).size() + 1) * sizeof(wchar_t));
    status_ = ::RegSetValueExW(key.Get(), L"Content Type", 0, REG_SZ, reinterpret_cast<const BYTE*>(mediaType), bytes);
  }
  ~RegisteredType() {
    if (created_) ::RegDeleteKeyW(HKEY_CLASSES_ROOT, path_.c_str());
  }
  RegisteredType(const RegisteredType&) = delete;
  RegisteredType& operator=(const RegisteredType&) = delete;
  LONG status() const { return status_; }

 private:
  std::wstring path_;
  LONG status_ = ERROR_SUCCESS;
  bool created_ = false;
};

TEST(SystemMediaTypes, ReadsTheContentTypeOfEachExtensionFromTheRegistry) {
  RegisteredType type(L".oxlentest", L"Application/X-Oxlen-Test; Charset=UTF-8");
  if (type.status() == ERROR_ACCESS_DENIED) GTEST_SKIP() << "writing the classes table needs an administrator";
  ASSERT_EQ(type.status(), ERROR_SUCCESS);
  const std::vector<platform::SystemMediaType> rows = platform::SystemMediaTypes();
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [](const platform::SystemMediaType& row) { return row.Extension == ".oxlentest"; });
  ASSERT_NE(found, rows.end());
  // As the system writes it: the rules of the program apply later.
  EXPECT_EQ(found->MediaType, "Application/X-Oxlen-Test; Charset=UTF-8");
  for (const platform::SystemMediaType& row : rows) {
    EXPECT_EQ(row.Extension.front(), '.');
    EXPECT_FALSE(row.MediaType.empty()) << row.Extension;
  }
}

}  // namespace
