#include <gtest/gtest.h>

#include <optional>

#include "platform/file_reader.h"

namespace {

// Read only: the system's null device is opened, never written.
TEST(FileReader, TheNullDeviceHasNoSize) { EXPECT_EQ(platform::FileReader("/dev/null").Size(), std::nullopt); }

}  // namespace
