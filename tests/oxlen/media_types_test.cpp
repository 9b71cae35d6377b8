#include "oxlen/media_types.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace oxlen {
namespace {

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
  for (const char* none : {"", ".", ".bmp", ".tif", ".heic", ".xz", "png"}) {
    EXPECT_EQ(MediaTypeForExtension(none), "application/octet-stream") << none;
  }
  EXPECT_EQ(MediaTypeForExtension(".PNG"), "image/png");
  EXPECT_EQ(MediaTypeForExtension(".G\xC4\xB0"
                                  "F"),
            "image/gif");  // capital I with dot lower-cases to "i"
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
