#include "oxlen/local_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "clierrors/clierrors.h"
#include "support/reference_base64.h"
#include "support/run_binary.h"

namespace oxlen {
namespace {

std::string randomBytes(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string readInSteps(LocalImage& image, std::size_t step) {
  std::string out;
  std::string buffer(step, '\0');
  // Restarting first lets one image be read again with another step.
  image.Restart();
  while (std::size_t n = image.Read(buffer.data(), step)) out.append(buffer.data(), n);
  return out;
}

LocalImage openImage(const std::string& path, const std::string& mediaType,
                     std::shared_ptr<LocalImageBlocks> blocks = std::make_shared<LocalImageBlocks>()) {
  return LocalImage(path, std::filesystem::file_size(path), mediaType, std::move(blocks));
}

// The file error a failed read of path ends with, or "" when there is none.
std::string failureOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const clierrors::CLIError& error) {
    EXPECT_EQ(error.Exit, clierrors::ExitFileIO);
    return error.what();
  }
  return "";
}

TEST(LocalImageTest, ReadsTheDataURIInPiecesOfAnySize) {
  support::TempDir dir;
  // One pair of blocks for every image, as in a request.
  const auto blocks = std::make_shared<LocalImageBlocks>();
  for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 1000u, 1001u, 786431u, 786432u, 786433u, 2u * 786432u + 2u}) {
    const std::string content = randomBytes(length, static_cast<unsigned>(length));
    const std::string path = dir.Write("in.bin", content);
    // A quoted parameter shows that the media type is written in its escaped form.
    LocalImage image = openImage(path, "text/x; a=\"<b>\"", blocks);
    const std::string expected = "data:text/x; a=\\\"\\u003cb\\u003e\\\";base64," + support::ReferenceBase64(content);
    EXPECT_EQ(image.Size(), expected.size());
    for (std::size_t step : {1u, 7u, 4096u, 65536u, 1u << 20}) {
      if (step == 1 && length > 10000) continue;
      EXPECT_TRUE(readInSteps(image, step) == expected) << "length " << length << ", step " << step;
    }
  }
}

TEST(LocalImageTest, AFileThatChangesAfterItWasSizedFailsWithTheFileError) {
  support::TempDir dir;
  const std::string content = randomBytes(2 * LocalImage::BlockBytes + 10, 1);
  struct Case {
    std::string Name;
    std::function<void(const std::string&)> Change;
    std::string Cause;  // after "file error: " and the path's verb
  };
  const Case cases[] = {
      {"shrinks", [](const std::string& path) { std::filesystem::resize_file(path, LocalImage::BlockBytes + 5); },
       "read %: the file changed size while it was being sent"},
      {"grows", [](const std::string& path) { std::ofstream(path, std::ios::app) << 'y'; },
       "read %: the file changed size while it was being sent"},
      {"goes", [](const std::string& path) { std::filesystem::remove(path); }, "open %: no such file or directory"},
  };
  const auto expected = [](std::string cause, const std::string& path) {
    return "file error: " + cause.replace(cause.find('%'), 1, path);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Between the check and its turn: nothing of it is read.
    {
      const std::string path = dir.Write(c.Name + "-before.png", content);
      LocalImage image = openImage(path, "image/png");
      c.Change(path);
      EXPECT_EQ(failureOf([&] { image.Restart(); }), expected(c.Cause, path));
    }
    // While it is read, once its first block is out (a file that goes then is
    // still open, and read to its end).
    if (c.Name != "goes") {
      const std::string path = dir.Write(c.Name + "-during.png", content);
      LocalImage image = openImage(path, "image/png");
      image.Restart();
      std::string buffer(1000, '\0');
      ASSERT_EQ(image.Read(buffer.data(), buffer.size()), buffer.size());
      c.Change(path);
      EXPECT_EQ(failureOf([&] {
                  while (image.Read(buffer.data(), buffer.size()) != 0) {
                  }
                }),
                expected(c.Cause, path));
    }
  }
}

}  // namespace
}  // namespace oxlen
