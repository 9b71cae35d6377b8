#include "oxlen/media_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "json/writer.h"
#include "oxlen/local_image.h"
#include "support/expect_throw.h"
#include "support/run_binary.h"
#include "text/base64.h"

namespace oxlen {
namespace {

// The value an input is sent as, without its quotes: the data URIs here need
// no escaping, so this is the text itself.
std::string written(const std::string& input) {
  MediaInput media = OpenMediaInput(input, std::make_shared<LocalImageBlocks>());
  json::StringSink sink;
  json::Writer writer(sink, json::Layout::Compact);
  media.Write(writer);
  return sink.Text().substr(1, sink.Text().size() - 2);
}

// The http scheme matches in either case, and the URL is not normalised: the capitals in the host
// and the %20 stay.
TEST(MediaInputTest, PassesURLsAndDataURIsThroughUnchanged) {
  for (const char* input :
       {"", "data:", "data:image/png;base64,AAAA", "https://Example.com/A%20B.png?x=1", "HTTP://EXAMPLE.COM/x.png"}) {
    EXPECT_EQ(written(input), input);
  }
}

TEST(MediaInputTest, TurnsLocalFilesIntoDataURIs) {
  support::TempDir dir;
  struct Case {
    std::string Name;
    std::string Content;
    std::string Expected;
  };
  const Case cases[] = {
      {"photo.PNG", "foobar", "data:image/png;base64,Zm9vYmFy"},
      {"page.html", "<p>", "data:text/html; charset=utf-8;base64,PHA+"},
      {"empty.png", "", "data:image/png;base64,"},
      {"archive.tar.xz", "x", "data:application/octet-stream;base64,eA=="},
      {"noext", "ab", "data:application/octet-stream;base64,YWI="},
      {"trailing.", "abc", "data:application/octet-stream;base64,YWJj"},
      {"scan.bmp", "abcd", "data:application/octet-stream;base64,YWJjZA=="},
  };
  for (const Case& c : cases) {
    std::string path = dir.Write(c.Name, c.Content);
    EXPECT_EQ(written(path), c.Expected) << c.Name;
  }
  std::filesystem::create_directory(dir.Path() + "/images.d");
  std::string inFolder = dir.Write("images.d/photo", "abc");
  EXPECT_EQ(written(inFolder), "data:application/octet-stream;base64,YWJj");
}

TEST(MediaInputTest, AFileThatReportsSizeZeroIsReadForWhatItHolds) {
  // The system makes this file up as it is read; it reports a size of 0.
  const std::string path = "/proc/version";
  std::error_code error;
  // file_size returns the largest value when it fails, so a system without this path skips the
  // test as well.
  if (std::filesystem::file_size(path, error) != 0 || error) GTEST_SKIP() << "no " << path << " of size 0 here";
  std::ifstream in(path, std::ios::binary);
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // With empty content the comparison would also pass for code that trusted the reported size.
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(written(path), "data:application/octet-stream;base64," + text::EncodeBase64(content));
}

TEST(MediaInputTest, AFileLargerThanOneReadChunkIsEncodedWhole) {
  support::TempDir dir;
  std::mt19937 random(11);
  // The length leaves a remainder of 2 when divided by 3, so the text ends in one padding sign. A
  // chunk of 1 MiB is no multiple of 3 either; encoding such chunks separately would put padding
  // in the middle.
  std::string content(7 * 1024 * 1024 + 1, '\0');
  for (char& c : content) c = static_cast<char>(random());
  std::string path = dir.Write("big.jpg", content);
  std::string uri = written(path);
  EXPECT_EQ(uri, "data:image/jpeg;base64," + text::EncodeBase64(content));
}

TEST(MediaInputTest, UnreadableInputsFailWithTheFileError) {
  support::TempDir dir;
  struct Case {
    std::string Input;
    std::string Error;
    std::errc Code;
  };
  const Case cases[] = {
      {dir.Path() + "/missing.png", "open " + dir.Path() + "/missing.png: no such file or directory",
       std::errc::no_such_file_or_directory},
      {dir.Path(), "read " + dir.Path() + ": is a directory", std::errc::is_a_directory},
      // Neither a data URI nor an http(s) URL, so they are file paths.
      {"DATA:image/png;base64,AAAA", "open DATA:image/png;base64,AAAA: no such file or directory",
       std::errc::no_such_file_or_directory},
      {"http://exa mple.com/a.png", "open http://exa mple.com/a.png: no such file or directory",
       std::errc::no_such_file_or_directory},
      {"ftp://example.com/a.png", "open ftp://example.com/a.png: no such file or directory",
       std::errc::no_such_file_or_directory},
  };
  for (const Case& c : cases) {
    support::ExpectThrowWithMessage<std::system_error>(
        [&] { written(c.Input); }, c.Error, [&](const std::system_error& error) { EXPECT_EQ(error.code(), c.Code); });
  }
}

}  // namespace
}  // namespace oxlen
