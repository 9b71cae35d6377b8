#include <windows.h>

#include "platform/handle_windows.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

HANDLE newEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

bool isOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

// Every way an owner lets go of a handle closes it exactly once, or hands it
// over without closing it.
TEST(KernelHandle, ClosesWhatItOwnsOnceAndHandsItOverOnMoveOrRelease) {
  HANDLE raw = newEvent();
  ASSERT_NE(raw, nullptr) << GetLastError();
  {
    platform::KernelHandle first(raw);
    platform::KernelHandle second(std::move(first));
    EXPECT_FALSE(first.Valid());
    platform::KernelHandle third;
    third = std::move(second);
    EXPECT_FALSE(second.Valid());
    EXPECT_EQ(third.Get(), raw);
    EXPECT_TRUE(isOpen(raw));
  }
  EXPECT_FALSE(isOpen(raw));

  raw = newEvent();
  platform::KernelHandle released(raw);
  EXPECT_EQ(released.Release(), raw);
  EXPECT_FALSE(released.Valid());
  EXPECT_TRUE(isOpen(raw));

  // Reset and move assignment close what was held before.
  platform::KernelHandle owner(raw);
  HANDLE next = newEvent();
  owner.Reset(next);
  EXPECT_FALSE(isOpen(raw));
  HANDLE last = newEvent();
  owner = platform::KernelHandle(last);
  EXPECT_FALSE(isOpen(next));
  EXPECT_TRUE(owner.Close());
  EXPECT_FALSE(isOpen(last));
  EXPECT_FALSE(owner.Valid());
  EXPECT_TRUE(owner.Close());  // nothing left to close
}

// Both values the system uses for "no handle" own nothing.
TEST(KernelHandle, TakesBothFailureValuesAsEmpty) {
  for (HANDLE none : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    platform::KernelHandle owner(none);
    EXPECT_FALSE(owner.Valid());
    EXPECT_TRUE(owner.Close());
  }
  EXPECT_FALSE(platform::FindHandle().Valid());
  EXPECT_FALSE(platform::FindHandle(INVALID_HANDLE_VALUE).Valid());
}

}  // namespace
