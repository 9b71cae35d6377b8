#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace support {

// Runs call, which must throw E (or a type derived from it); inspect then
// sees the error as thrown, for what it must show. The test fails when call
// returns; any other exception passes to the test as it is. For an error
// whose text the test cannot know whole (a random name in it).
template <typename E, typename Call, typename Inspect>
void ExpectThrow(Call&& call, Inspect&& inspect) {
  try {
    std::forward<Call>(call)();
  } catch (const E& error) {
    std::forward<Inspect>(inspect)(error);
    return;
  }
  ADD_FAILURE() << "no error";
}

// The same for an error whose what() must be message.
template <typename E, typename Call, typename Inspect>
void ExpectThrowWithMessage(Call&& call, std::string_view message, Inspect&& inspect) {
  ExpectThrow<E>(std::forward<Call>(call), [&](const E& error) {
    EXPECT_EQ(std::string_view(error.what()), message);
    inspect(error);
  });
}

template <typename E, typename Call>
void ExpectThrowWithMessage(Call&& call, std::string_view message) {
  ExpectThrowWithMessage<E>(std::forward<Call>(call), message, [](const E&) {});
}

}  // namespace support
