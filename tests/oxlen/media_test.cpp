/*
 * Checks how an image argument becomes text that a request can carry: Base64 encoding, the choice
 * of a media type from the file name, and the data URI built from both. NormalizeMediaInput does
 * this in one call, passing data URIs and web URLs through and reading other non-empty input as a
 * file path. LocalImage gives the URI in pieces and JSON-escaped, so its tests open a file with
 * openImage and drain it with readInSteps. Expected text for long inputs comes from EncodeBase64,
 * which the first test pins to literal results.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <system_error>

#include "clierrors/clierrors.h"
#include "text/base64.h"
#include "oxlen/media.h"
#include "support/run_binary.h"

namespace oxlen {
namespace {

// The prefixes of "foobar" cover the three cases of length modulo three: "f" leaves one byte over
// and gets two padding signs, "fo" leaves two and gets one, and "foo" leaves none.
TEST(Base64Test, EncodesWithTheStandardAlphabetAndPadding) {
  EXPECT_EQ(text::EncodeBase64(""), "");
  EXPECT_EQ(text::EncodeBase64("f"), "Zg==");
  EXPECT_EQ(text::EncodeBase64("fo"), "Zm8=");
  EXPECT_EQ(text::EncodeBase64("foo"), "Zm9v");
  EXPECT_EQ(text::EncodeBase64("foob"), "Zm9vYg==");
  EXPECT_EQ(text::EncodeBase64("fooba"), "Zm9vYmE=");
  EXPECT_EQ(text::EncodeBase64("foobar"), "Zm9vYmFy");
  // The bits of fb ff bf split into the six-bit values 62, 63, 62, 63, which the standard alphabet
  // writes as + and /. The next line needs its explicit length, because a bare literal would end
  // at the first NUL.
  EXPECT_EQ(text::EncodeBase64(std::string("\xfb\xff\xbf", 3)), "+/+/");
  EXPECT_EQ(text::EncodeBase64(std::string("\x00\x00\x00", 3)), "AAAA");
}

TEST(Base64Test, PiecesOfAnySizeGiveTheSameTextAsOneWhole) {
  // The fixed seed gives the same bytes on every run. 1000 bytes are 333 groups of three and one
  // byte over, so the whole text ends in "==".
  std::mt19937 random(7);
  std::string bytes(1000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  const std::string whole = text::EncodeBase64(bytes);
  // Apart from 999 no step is a multiple of three, so the encoder has to carry one or two bytes
  // from one update to the next. substr clips the last piece, which leaves a single byte for step
  // 999.
  for (std::size_t step : {1u, 2u, 4u, 5u, 7u, 64u, 999u}) {
    std::string out;
    text::Base64Encoder encoder(out);
    for (std::size_t offset = 0; offset < bytes.size(); offset += step) {
      encoder.update(std::string_view(bytes).substr(offset, step));
    }
    // An incomplete last group can be padded only once the end of the input is known, so the text
    // is compared after finish().
    encoder.finish();
    EXPECT_EQ(out, whole) << "step " << step;
  }
}

TEST(MediaTypeTest, BuiltInRows) {
  const std::pair<const char*, const char*> rows[] = {
      {".avif", "image/avif"},
      {".css", "text/css; charset=utf-8"},
      {".gif", "image/gif"},
      {".htm", "text/html; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".wasm", "application/wasm"},
      {".webp", "image/webp"},
      {".xml", "text/xml; charset=utf-8"},
  };
  for (const auto& [extension, type] : rows) EXPECT_EQ(MediaTypeForExtension(extension), type) << extension;
  // .bmp and .heic can come from a system row but are not built in, so they get the fallback here.
  // "png" lacks its dot and matches no row.
  for (const char* none : {"", ".", ".bmp", ".tif", ".heic", ".xz", "png"}) {
    EXPECT_EQ(MediaTypeForExtension(none), "application/octet-stream") << none;
  }
  EXPECT_EQ(MediaTypeForExtension(".PNG"), "image/png");
  // The literal is split because F is a hex digit: joined, \xB0F would be read as one escape.
  EXPECT_EQ(MediaTypeForExtension(".G\xC4\xB0" "F"), "image/gif");  // capital I with dot lower-cases to "i"
}

// SystemMediaTypeValue returns the text to keep for a row, or nullopt to refuse it. A text type
// without a charset is rebuilt: type and parameter names in lower case, charset=utf-8 added,
// parameters sorted by name. A charset that is already there, such as latin1, is kept.
TEST(MediaTypeTest, SystemRowsAreCheckedAndTextTypesGetACharset) {
  struct Case {
    const char* extension;
    const char* mediaType;
    std::optional<std::string> stored;
  };
  // A .js row is refused when it says text/plain, with or without a charset, but accepted as
  // application/javascript. Rows .a to .h are malformed: no slash, an empty subtype, an empty
  // type, a parameter without a value, an unclosed quote, q given twice when case is ignored,
  // stray text, and nothing at all.
  const Case cases[] = {
      {".bmp", "image/bmp", "image/bmp"},
      {".HEIC", "image/heic", "image/heic"},
      {".x", "Image/X-Thing ; q=1", "Image/X-Thing ; q=1"},  // kept as written
      {".csv", "text/csv", "text/csv; charset=utf-8"},
      {".txt", "text/Plain; Format=flowed", "text/plain; charset=utf-8; format=flowed"},
      {".md", "text/markdown; z=1; a=\"two words\"", "text/markdown; a=\"two words\"; charset=utf-8; z=1"},
      {".log", "text/plain; charset=latin1", "text/plain; charset=latin1"},
      {".js", "text/plain", std::nullopt},
      {".js", "text/plain; charset=utf-8", std::nullopt},
      {".js", "application/javascript", "application/javascript"},
      {".JS", "text/plain", std::nullopt},  // registry names ignore case: still the ".js" row
      {".a", "image", std::nullopt},
      {".b", "image/", std::nullopt},
      {".c", "/png", std::nullopt},
      {".d", "image/png; q", std::nullopt},
      {".e", "image/png; q=\"open", std::nullopt},
      {".f", "image/png; q=1; Q=2", std::nullopt},
      {".g", "image/png extra", std::nullopt},
      {".h", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemMediaTypeValue(c.extension, c.mediaType), c.stored) << c.extension << " " << c.mediaType;
  }
}

// Both slash and backslash end a folder name, so the dot in "images.d" never counts. A final dot
// is itself the extension: "photo." gives "." and not an empty text.
TEST(MediaTypeTest, ExtensionIsTheTextFromTheLastDotAfterTheLastSeparator) {
  EXPECT_EQ(ExtensionOf("photo.png"), ".png");
  EXPECT_EQ(ExtensionOf("dir/archive.tar.xz"), ".xz");
  EXPECT_EQ(ExtensionOf("images.d/photo"), "");
  EXPECT_EQ(ExtensionOf("images.d\\photo"), "");
  EXPECT_EQ(ExtensionOf("photo."), ".");
  EXPECT_EQ(ExtensionOf("photo"), "");
  EXPECT_EQ(ExtensionOf(".hidden"), ".hidden");
}

// Empty input comes back empty instead of being opened as a path. The http scheme is matched
// without regard to case, and accepted text is not rewritten: the capitals in the host and the %20
// stay.
TEST(NormalizeMediaInputTest, PassesURLsAndDataURIsThroughUnchanged) {
  for (const char* input : {"", "data:", "data:image/png;base64,AAAA", "https://Example.com/A%20B.png?x=1",
                            "HTTP://EXAMPLE.COM/x.png"}) {
    EXPECT_EQ(NormalizeMediaInput(input), input);
  }
}

TEST(NormalizeMediaInputTest, TurnsLocalFilesIntoDataURIs) {
  support::TempDir dir;
  struct Case {
    std::string name;
    std::string content;
    std::string expected;
  };
  // The type follows from the name, not the content: "foobar" is no PNG, yet photo.PNG gives
  // image/png. An empty file still gives a complete URI with nothing after the comma.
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
    std::string path = dir.write(c.name, c.content);
    EXPECT_EQ(NormalizeMediaInput(path), c.expected) << c.name;
  }
  // The folder has to exist before a file is written into it. Its dot must not lend the file an
  // extension.
  std::filesystem::create_directory(dir.path() + "/images.d");
  std::string inFolder = dir.write("images.d/photo", "abc");
  EXPECT_EQ(NormalizeMediaInput(inFolder), "data:application/octet-stream;base64,YWJj");
}

TEST(NormalizeMediaInputTest, AFileThatReportsSizeZeroIsReadForWhatItHolds) {
  // The system makes this file up as it is read; it reports a size of 0.
  const std::string path = "/proc/version";
  std::error_code error;
  // On an error file_size returns the largest uintmax_t, not 0, so a system without this file
  // skips the test too.
  if (std::filesystem::file_size(path, error) != 0 || error) GTEST_SKIP() << "no " << path << " of size 0 here";
  std::ifstream in(path, std::ios::binary);
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // If nothing could be read, both sides of the comparison below might be empty and agree without
  // proving anything.
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(NormalizeMediaInput(path), "data:application/octet-stream;base64," + text::EncodeBase64(content));
}

TEST(NormalizeMediaInputTest, AFileLargerThanOneReadChunkIsEncodedWhole) {
  support::TempDir dir;
  std::mt19937 random(11);
  // 7 MiB and one byte are 7340033 bytes, two more than a multiple of three. The encoded text
  // therefore has 9786712 characters and a single "=" at its very end; padding between chunks
  // would break the match.
  std::string content(7 * 1024 * 1024 + 1, '\0');
  for (char& c : content) c = static_cast<char>(random());
  std::string path = dir.write("big.jpg", content);
  std::string uri = NormalizeMediaInput(path);
  EXPECT_EQ(uri, "data:image/jpeg;base64," + text::EncodeBase64(content));
}

TEST(NormalizeMediaInputTest, UnreadableInputsFailWithTheFileError) {
  support::TempDir dir;
  struct Case {
    std::string input;
    std::string error;
    std::errc code;
  };
  const Case cases[] = {
      {dir.path() + "/missing.png", "open " + dir.path() + "/missing.png: no such file or directory",
       std::errc::no_such_file_or_directory},
      {dir.path(), "read " + dir.path() + ": is a directory", std::errc::is_a_directory},
      // Neither a data URI nor an http(s) URL, so they are file paths.
      {"DATA:image/png;base64,AAAA", "open DATA:image/png;base64,AAAA: no such file or directory",
       std::errc::no_such_file_or_directory},
      {"http://exa mple.com/a.png", "open http://exa mple.com/a.png: no such file or directory",
       std::errc::no_such_file_or_directory},
      {"ftp://example.com/a.png", "open ftp://example.com/a.png: no such file or directory",
       std::errc::no_such_file_or_directory},
  };
  for (const Case& c : cases) {
    try {
      NormalizeMediaInput(c.input);
      ADD_FAILURE() << "no error for " << c.input;
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.what(), c.error);
      // The expected value is a std::errc, so an error code is compared with a portable condition,
      // and a platform's own code matches if it maps to that condition.
      EXPECT_EQ(error.code(), c.code);
    }
  }
}

// Rewinds first, so that one image can be read again with another step. read returns the number of
// bytes it stored and 0 at the end; just those n bytes are appended, since the rest of the buffer
// may be left from an earlier round.
std::string readInSteps(LocalImage& image, std::size_t step) {
  std::string out;
  std::string buffer(step, '\0');
  image.restart();
  while (std::size_t n = image.read(buffer.data(), step)) out.append(buffer.data(), n);
  return out;
}

LocalImage openImage(const std::string& path, const std::string& mediaType) {
  platform::FileReader file(path);
  // The size is taken before the file is moved. Inside the argument list below, size() could be
  // evaluated after the move.
  const std::uint64_t size = file.size().value();
  return LocalImage(path, std::move(file), size, mediaType);
}

// size() and the reads cover the JSON-escaped text, dataURI() the plain one. For the empty file
// that is 40 against 28 characters: the two quotes grow from one character to two, the two angle
// brackets from one to six.
TEST(LocalImageTest, ReadsTheDataURIInPiecesOfAnySize) {
  support::TempDir dir;
  std::mt19937 random(5);
  for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 1000u, 1001u}) {
    std::string content(length, '\0');
    for (char& c : content) c = static_cast<char>(random());
    const std::string path = dir.write("in.bin", content);
    // A quoted parameter shows that the media type is written in its escaped form.
    LocalImage image = openImage(path, "text/x; a=\"<b>\"");
    const std::string expected = "data:text/x; a=\\\"\\u003cb\\u003e\\\";base64," + text::EncodeBase64(content);
    EXPECT_EQ(image.size(), expected.size());
    // Small steps cut through escapes and Base64 groups, so the image must resume in the middle of
    // either. 4096 has room for the longest text here, 1376 characters, in one read.
    for (std::size_t step : {1u, 2u, 3u, 4u, 5u, 7u, 4096u}) {
      EXPECT_EQ(readInSteps(image, step), expected) << "length " << length << ", step " << step;
    }
    EXPECT_EQ(image.dataURI(), "data:text/x; a=\"<b>\";base64," + text::EncodeBase64(content));
  }
}

TEST(LocalImageTest, AFileThatChangesSizeAfterOpeningFailsWithTheFileError) {
  support::TempDir dir;
  const std::string content(100000, 'x');
  struct Case {
    std::string name;
    std::function<void(const std::string&)> change;
  };
  // Both changes happen after openImage has recorded 100000 bytes. Growth is a single byte, so it
  // is not enough that the expected number of bytes arrives.
  const Case cases[] = {
      {"shrinks", [](const std::string& path) { std::filesystem::resize_file(path, 5000); }},
      {"grows", [](const std::string& path) { std::ofstream(path, std::ios::app) << 'y'; }},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write(c.name + ".png", content);
    LocalImage image = openImage(path, "image/png");
    c.change(path);
    try {
      readInSteps(image, 65536);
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
