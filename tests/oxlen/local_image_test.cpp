/*
 * LocalImage presents an open file as a base64 data URI, escaped for use inside a JSON string. Its
 * size is fixed when the file is opened, so the full length is known before reading starts, and a
 * file that no longer matches that size has to fail during the read.
 */
#include "oxlen/local_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>

#include "clierrors/clierrors.h"
#include "platform/file_reader.h"
#include "support/run_binary.h"
#include "text/base64.h"

namespace oxlen {
namespace {

std::string readInSteps(LocalImage& image, std::size_t step) {
  std::string out;
  std::string buffer(step, '\0');
  // Restarting first lets one image be read again with another step.
  image.Restart();
  while (std::size_t n = image.Read(buffer.data(), step)) out.append(buffer.data(), n);
  return out;
}

LocalImage openImage(const std::string& path, const std::string& mediaType) {
  platform::FileReader file(path);
  // The size is taken in a statement of its own, because the order of evaluating arguments is
  // unspecified and the file might be moved from before Size ran.
  const std::uint64_t size = file.Size().value();
  return LocalImage(path, std::move(file), size, mediaType);
}

TEST(LocalImageTest, ReadsTheDataURIInPiecesOfAnySize) {
  support::TempDir dir;
  std::mt19937 random(5);
  // The lengths cover all three base64 endings: 0 and 3 need no padding, 1, 4 and 1000 need two
  // signs, 2 and 1001 need one.
  for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 1000u, 1001u}) {
    std::string content(length, '\0');
    for (char& c : content) c = static_cast<char>(random());
    const std::string path = dir.Write("in.bin", content);
    // A quoted parameter shows that the media type is written in its escaped form.
    LocalImage image = openImage(path, "text/x; a=\"<b>\"");
    const std::string expected = "data:text/x; a=\\\"\\u003cb\\u003e\\\";base64," + text::EncodeBase64(content);
    // The size counts the escaped prefix too. Here that is 40 characters, so a file of one byte
    // gives 40 + 4 = 44.
    EXPECT_EQ(image.Size(), expected.size());
    for (std::size_t step : {1u, 2u, 3u, 4u, 5u, 7u, 4096u}) {
      EXPECT_EQ(readInSteps(image, step), expected) << "length " << length << ", step " << step;
    }
  }
}

TEST(LocalImageTest, AFileThatChangesSizeAfterOpeningFailsWithTheFileError) {
  support::TempDir dir;
  const std::string content(100000, 'x');
  struct Case {
    std::string name;
    std::function<void(const std::string&)> change;
  };
  const Case cases[] = {
      {"shrinks", [](const std::string& path) { std::filesystem::resize_file(path, 5000); }},
      {"grows", [](const std::string& path) { std::ofstream(path, std::ios::app) << 'y'; }},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write(c.name + ".png", content);
    LocalImage image = openImage(path, "image/png");
    // The change falls between opening and reading, so 100000 bytes are on record while the file
    // holds 5000 or 100001.
    c.change(path);
    try {
      readInSteps(image, 65536);
      // ADD_FAILURE records the problem without leaving the test, so the next case still runs.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const clierrors::CLIError& error) {
      EXPECT_EQ(error.Exit, clierrors::ExitFileIO) << c.name;
      EXPECT_EQ(std::string(error.what()),
                "file error: read " + path + ": the file changed size while it was being sent")
          << c.name;
    }
  }
}

}  // namespace
}  // namespace oxlen
