/*
 * Builds the table from the registry by enumerating the keys under HKEY_CLASSES_ROOT and reading
 * "Content Type" from those that start with a dot. A key that cannot be opened or has no such text
 * is skipped, so one bad entry does not cost the rest.
 */
#include <windows.h>

#include <iterator>
#include <string>

#include "platform/handle_windows.h"
#include "platform/media_types.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace {

// The string value "Content Type" of an open key, or "" when it has none.
std::wstring contentType(HKEY key) {
  DWORD bytes = 0;
  if (::RegGetValueW(key, nullptr, L"Content Type", RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
    return {};
  }
  std::wstring value(bytes / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(key, nullptr, L"Content Type", RRF_RT_REG_SZ, nullptr, value.data(), &bytes) != ERROR_SUCCESS) {
    return {};
  }
  // The byte count includes the terminating null: "text/css" reports 18 bytes, hence 9 characters,
  // cut back to 8 here.
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

}  // namespace

std::vector<SystemMediaType> SystemMediaTypes() {
  std::vector<SystemMediaType> rows;
  RegistryKey root;
  if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, L"", 0, KEY_ENUMERATE_SUB_KEYS | KEY_READ, root.Receive()) != ERROR_SUCCESS) {
    return rows;
  }
  // Key names are at most 255 characters.
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    // Set anew each round, because the call takes the buffer's capacity in it and returns the
    // name's length without the null.
    DWORD length = static_cast<DWORD>(std::size(name));
    LONG status = ::RegEnumKeyExW(root.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || length < 2 || name[0] != L'.') continue;
    RegistryKey extension;
    if (::RegOpenKeyExW(root.Get(), name, 0, KEY_QUERY_VALUE, extension.Receive()) != ERROR_SUCCESS) continue;
    std::wstring type = contentType(extension.Get());
    if (type.empty()) continue;
    rows.push_back({Narrow(std::wstring_view(name, length)), Narrow(type)});
  }
  return rows;
}

}  // namespace platform
