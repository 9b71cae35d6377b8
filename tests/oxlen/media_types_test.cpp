#include "oxlen/media_types.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace oxlen {
namespace {

// The images the commands send, under the names their files carry, and a
// type with a parameter, which the data URI holds whole.
TEST(MediaTypeTest, TheImageFilesTheCommandsSendHaveTheirTypes) {
  const std::pair<const char*, const char*> rows[] = {
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".gif", "image/gif"},
      {".avif", "image/avif"},
      {".html", "text/html; charset=utf-8"},
  };
  for (const auto& [extension, type] : rows) EXPECT_EQ(MediaTypeForExtension(extension), type) << extension;
}

// A path's type is its last extension's, in any letter case; a path
// without one, or with one the table does not know, is plain bytes.
TEST(MediaTypeTest, APathsTypeIsItsLastExtensionsInAnyCase) {
  const std::pair<const char*, const char*> paths[] = {
      {"photo.png", "image/png"},
      {"dir/PHOTO.PNG", "image/png"},
      {"frames/end.JpEg", "image/jpeg"},
      {"photo.png.webp", "image/webp"},
      {"icon.G\xC4\xB0"
       "F",
       "image/gif"},  // the capital I with a dot lower-cases to "i"
      {"archive.tar.xz", "application/octet-stream"},
      {"images.d/photo", "application/octet-stream"},
      {"images.d\\photo", "application/octet-stream"},
      {"photo.", "application/octet-stream"},
      {"png", "application/octet-stream"},
      {"", "application/octet-stream"},
      // No built-in row: plain bytes, unless the system's own table has one.
      {"scan.bmp", "application/octet-stream"},
      {"scan.tif", "application/octet-stream"},
      {"phone.heic", "application/octet-stream"},
  };
  for (const auto& [path, type] : paths) EXPECT_EQ(MediaTypeForPath(path), type) << path;
}

TEST(MediaTypeTest, SystemRowsAreCheckedAndTextTypesGetACharset) {
  struct Case {
    const char* Extension;
    const char* MediaType;
    std::optional<std::string> Stored;
  };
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
    EXPECT_EQ(SystemMediaTypeValue(c.Extension, c.MediaType), c.Stored) << c.Extension << " " << c.MediaType;
  }
}

// Of several dots the last one decides, so "archive.tar.xz" gives ".xz". Nothing has to stand
// before the dot: ".hidden" is an extension from end to end.
TEST(MediaTypeTest, ExtensionIsTheTextFromTheLastDotAfterTheLastSeparator) {
  EXPECT_EQ(ExtensionOf("photo.png"), ".png");
  EXPECT_EQ(ExtensionOf("dir/archive.tar.xz"), ".xz");
  EXPECT_EQ(ExtensionOf("images.d/photo"), "");
  EXPECT_EQ(ExtensionOf("images.d\\photo"), "");
  EXPECT_EQ(ExtensionOf("photo."), ".");
  EXPECT_EQ(ExtensionOf("photo"), "");
  EXPECT_EQ(ExtensionOf(".hidden"), ".hidden");
}

}  // namespace
}  // namespace oxlen
