#pragma once

// Header only: the test launcher, which links nothing of the program, uses it too.
#include <windows.h>

#include <utility>

namespace platform {

// Owns one value that the system hands out and takes back through
// Traits::Close: closed in the destructor, exactly once. Traits::IsEmpty tells
// the values that own nothing, Traits::Empty gives one of them.
template <typename Traits>
class SystemHandle {
 public:
  using Value = typename Traits::Value;

  SystemHandle() noexcept = default;
  explicit SystemHandle(Value value) noexcept : value_(value) {}
  SystemHandle(SystemHandle&& other) noexcept : value_(other.Release()) {}
  SystemHandle& operator=(SystemHandle&& other) noexcept {
    if (this != &other) {
      Reset(other.Release());
    }
    return *this;
  }
  SystemHandle(const SystemHandle&) = delete;
  SystemHandle& operator=(const SystemHandle&) = delete;
  ~SystemHandle() { Reset(); }

  Value Get() const noexcept { return value_; }
  bool Valid() const noexcept { return !Traits::IsEmpty(value_); }

  // Gives the value up to the caller, who closes it.
  Value Release() noexcept { return std::exchange(value_, Traits::Empty()); }

  // Closes what is held, then holds value.
  void Reset(Value value = Traits::Empty()) noexcept {
    const Value old = std::exchange(value_, value);
    if (!Traits::IsEmpty(old)) {
      Traits::Close(old);
    }
  }

  // Closes now and reports whether the system did, which matters after writing.
  // Holding nothing counts as closed.
  bool Close() noexcept {
    const Value old = Release();
    return Traits::IsEmpty(old) || Traits::Close(old);
  }

  // Closes what is held and hands out where a call that opens one writes its
  // value ("HKEY* result", "PVOID pvStructInfo").
  Value* Receive() noexcept {
    Reset();
    return &value_;
  }

 private:
  Value value_ = Traits::Empty();
};

struct KernelHandleTraits {
  using Value = HANDLE;
  // Some calls fail with one, some with the other.
  static bool IsEmpty(HANDLE handle) noexcept { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }
  static HANDLE Empty() noexcept { return nullptr; }
  static bool Close(HANDLE handle) noexcept { return ::CloseHandle(handle) != 0; }
};

struct FindHandleTraits {
  using Value = HANDLE;
  static bool IsEmpty(HANDLE handle) noexcept { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }
  static HANDLE Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Close(HANDLE handle) noexcept { return ::FindClose(handle) != 0; }
};

struct RegistryKeyTraits {
  using Value = HKEY;
  static bool IsEmpty(HKEY key) noexcept { return key == nullptr; }
  static HKEY Empty() noexcept { return nullptr; }
  static bool Close(HKEY key) noexcept { return ::RegCloseKey(key) == ERROR_SUCCESS; }
};

struct CertificateContextTraits {
  using Value = PCCERT_CONTEXT;
  static bool IsEmpty(PCCERT_CONTEXT certificate) noexcept { return certificate == nullptr; }
  static PCCERT_CONTEXT Empty() noexcept { return nullptr; }
  static bool Close(PCCERT_CONTEXT certificate) noexcept { return ::CertFreeCertificateContext(certificate) != 0; }
};

template <typename T>
struct LocalMemoryTraits {
  using Value = T*;
  static bool IsEmpty(T* memory) noexcept { return memory == nullptr; }
  static T* Empty() noexcept { return nullptr; }
  static bool Close(T* memory) noexcept { return ::LocalFree(memory) == nullptr; }
};

// A kernel object's handle: a file, a pipe, a process, a snapshot (CloseHandle).
using KernelHandle = SystemHandle<KernelHandleTraits>;

// A directory search from FindFirstFileW (FindClose).
using FindHandle = SystemHandle<FindHandleTraits>;

// An open registry key (RegCloseKey); never one of the predefined roots.
using RegistryKey = SystemHandle<RegistryKeyTraits>;

// A certificate the system hands out, such as a TLS peer's (CertFreeCertificateContext).
using CertificateContext = SystemHandle<CertificateContextTraits>;

// Memory the system allocated with LocalAlloc for the caller (LocalFree):
// FormatMessageW's text, CommandLineToArgvW's words, CryptDecodeObjectEx's result.
template <typename T>
using LocalMemory = SystemHandle<LocalMemoryTraits<T>>;

}  // namespace platform
