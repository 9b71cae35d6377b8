#include <gtest/gtest.h>

#include <optional>

#include "platform/file_reader.h"

namespace {

TEST(FileReader, TheNullDeviceHasNoSize) { EXPECT_EQ(platform::FileReader("NUL").Size(), std::nullopt); }

}  // namespace
