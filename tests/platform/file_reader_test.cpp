#include "platform/file_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <system_error>

#include "support/expect_throw.h"
#include "support/run_binary.h"

namespace {

TEST(FileReader, FillsEachChunkUntilTheEndAndKnowsARegularFilesSize) {
  support::TempDir dir;
  const std::string path = dir.Path() + "/data.bin";
  std::string content;
  // Since 7 and 256 share no factor, the 1000 bytes run through every byte value, among them NUL,
  // CR and LF, which a text-mode read could alter.
  for (int i = 0; i < 1000; ++i) content += static_cast<char>(i * 7);
  std::ofstream(path, std::ios::binary) << content;

  platform::FileReader reader(path);
  EXPECT_EQ(reader.Size(), content.size());
  std::string got;
  char chunk[300];
  // With 1000 bytes and 300-byte chunks, three reads come back full and the fourth returns 100,
  // which ends the loop; n is declared outside because that last part is appended afterwards.
  std::size_t n;
  while ((n = reader.Read(chunk, sizeof chunk)) == sizeof chunk) got.append(chunk, n);
  EXPECT_EQ(n, 100u);
  got.append(chunk, n);
  EXPECT_EQ(got, content);
  EXPECT_EQ(reader.Read(chunk, sizeof chunk), 0u);
}

TEST(FileReader, FailuresNameTheStep) {
  support::TempDir dir;
  support::ExpectThrowWithMessage<std::system_error>([&] { platform::FileReader missing(dir.Path() + "/missing"); },
                                                     "open " + dir.Path() + "/missing: no such file or directory");
  char chunk[16];
  support::ExpectThrowWithMessage<std::system_error>(
      [&] {
        // Windows refuses to open a directory as a file; elsewhere the first read fails.
        platform::FileReader directory(dir.Path());
        directory.Read(chunk, sizeof chunk);
      },
      "read " + dir.Path() + ": is a directory",
      [](const std::system_error& error) { EXPECT_EQ(error.code(), std::errc::is_a_directory); });
}

}  // namespace
