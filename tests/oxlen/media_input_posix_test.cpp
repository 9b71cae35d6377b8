// Descriptors of the streamed files of one request: open only while their
// value is read, so any number of them needs one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "oxlen/json_upload.h"
#include "oxlen/local_image.h"
#include "oxlen/media_input.h"
#include "oxlen/records.h"
#include "support/run_binary.h"

namespace oxlen {
namespace {

constexpr const char* descriptorFolder = "/proc/self/fd";

std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(descriptorFolder)) ++count;
  return count;
}

TEST(MediaInputDescriptorsTest, StreamedFilesAreOpenOnlyInTheirTurn) {
  if (!std::filesystem::is_directory(descriptorFolder)) GTEST_SKIP() << "no " << descriptorFolder << " here";
  support::TempDir dir;
  std::vector<std::string> inputs;
  for (std::size_t i = 0; i < 6; ++i) {
    inputs.push_back(dir.Write("in" + std::to_string(i) + ".png", std::string(LocalImage::BlockBytes + 1 + i, 'x')));
  }
  inputs.push_back(dir.Write("small.png", "abc"));
  const std::size_t before = openDescriptors();

  ImageRequest request{"model", "prompt", "1x1", ExtraBodyMap{}};
  (*request.ExtraBody)["image"] = OpenMediaInputs(inputs);
  EXPECT_EQ(openDescriptors(), before) << "files left open after they were checked";

  JSONUploadBody body;
  json::Writer writer(body, json::Layout::Compact);
  WriteJSON(writer, request);
  // Reads up to limit bytes of the body, and how many descriptors it had open at most.
  const auto readBody = [&](std::uint64_t limit) {
    std::size_t most = openDescriptors();
    std::string buffer(65536, '\0');
    for (std::uint64_t done = 0; done < limit;) {
      const std::size_t n = body.Read(buffer.data(), buffer.size());
      if (n == 0) break;
      done += n;
      most = std::max(most, openDescriptors());
    }
    return most;
  };
  EXPECT_LE(readBody(body.Size()), before + 1);
  EXPECT_EQ(openDescriptors(), before) << "files left open after they were sent";

  // Sent again from the middle of the third file, as after a redirect: the
  // file cut short is let go at once.
  body.Rewind();
  readBody(2 * body.Size() / 5);
  body.Rewind();
  EXPECT_EQ(openDescriptors(), before) << "the file cut short left open";
  EXPECT_LE(readBody(body.Size()), before + 1);
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace oxlen
