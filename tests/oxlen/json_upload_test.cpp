#include "oxlen/json_upload.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "oxlen/local_image.h"
#include "oxlen/media_input.h"
#include "oxlen/records.h"
#include "support/run_binary.h"

namespace oxlen {
namespace {

// A large value with characters that need escaping and multi-byte characters
// at every kind of offset, so escaping in pieces meets every boundary.
std::string awkwardValue(std::size_t size) {
  // No entry begins with a UTF-8 continuation byte, so the lone \xc3 stays invalid whatever
  // follows it. The longest entry has four bytes, so the result can exceed the requested size by
  // up to three.
  const std::string alphabet[] = {
      "A",    "b",   "<", "&", "\"", "\\", "\n", "\x01", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe2\x80\xa8",
      "\xff", "\xc3"};
  std::mt19937 random(3);
  std::string value;
  while (value.size() < size) value += alphabet[random() % std::size(alphabet)];
  return value;
}

// Reads on from wherever the body stands, without rewinding. The step must be above zero, as a
// read of no bytes would look like the end.
std::string readAll(JSONUploadBody& body, std::size_t step) {
  std::string out;
  std::string buffer(step, '\0');
  while (std::size_t n = body.Read(buffer.data(), step)) out.append(buffer.data(), n);
  return out;
}

TEST(JSONUploadBodyTest, StreamsTheSameBytesAsTheWriterProducesInOnePiece) {
  ImageRequest request{"model", "prompt", "1x1", ExtraBodyMap{}};
  std::vector<MediaInput> images;
  images.emplace_back(std::make_shared<json::TextSource>(awkwardValue(300 * 1024)));
  images.emplace_back("small");
  // The fixed seed makes equal sizes give equal text, so this string and the TextSource after it
  // carry the same content by two routes.
  images.emplace_back(awkwardValue(70 * 1024));
  images.emplace_back(std::make_shared<json::TextSource>(awkwardValue(70 * 1024)));
  (*request.ExtraBody)["image"] = std::move(images);
  (*request.ExtraBody)["response_format"] = "url";

  json::StringSink whole;
  json::Writer wholeWriter(whole, json::Layout::Compact);
  WriteJSON(wholeWriter, request);

  JSONUploadBody body;
  json::Writer writer(body, json::Layout::Compact);
  WriteJSON(writer, request);

  EXPECT_EQ(body.Size(), whole.Text().size());
  for (std::size_t step : {1u, 3u, 4096u, 65536u, 1u << 20}) {
    // The previous pass left the body at its end.
    body.Rewind();
    EXPECT_EQ(readAll(body, step), whole.Text()) << "step " << step;
  }
}

TEST(JSONUploadBodyTest, RewindInTheMiddleStartsOverFromTheFirstByte) {
  VideoRequest request;
  request.Model = "m";
  request.Image =
      MediaInput(std::make_shared<json::TextSource>("data:image/png;base64," + std::string(200 * 1024, 'Q')));
  JSONUploadBody body;
  json::Writer writer(body, json::Layout::Compact);
  WriteJSON(writer, request);

  // A thousand bytes end well inside the run of Q, so a pass that went on from there would not
  // begin with the opening brace checked below.
  char buffer[1000];
  ASSERT_EQ(body.Read(buffer, sizeof buffer), sizeof buffer);
  body.Rewind();
  std::string all = readAll(body, 7000);
  EXPECT_EQ(all.size(), body.Size());
  EXPECT_EQ(all.substr(0, 35), R"({"model":"m","prompt":"","image":"d)");
  EXPECT_EQ(all.substr(all.size() - 4), "QQ\"}");
  // At the end, a further Read goes on returning 0.
  EXPECT_EQ(body.Read(buffer, sizeof buffer), 0u);
}

// The files of one request take turns with one pair of blocks: a body sent
// again from the middle of one of them still reads each whole.
TEST(JSONUploadBodyTest, FilesSharingBlocksReadWholeAfterARewindInTheMiddle) {
  support::TempDir dir;
  std::vector<std::string> inputs;
  for (unsigned i = 0; i < 3; ++i) {
    std::mt19937 random(i);
    std::string content(LocalImage::BlockBytes * 2 + i, '\0');
    for (char& c : content) c = static_cast<char>(random());
    inputs.push_back(dir.Write("in" + std::to_string(i) + ".png", content));
  }
  ImageRequest request{"model", "prompt", "1x1", ExtraBodyMap{}};
  (*request.ExtraBody)["image"] = OpenMediaInputs(inputs);
  json::StringSink whole;
  json::Writer wholeWriter(whole, json::Layout::Compact);
  WriteJSON(wholeWriter, request);

  JSONUploadBody body;
  json::Writer writer(body, json::Layout::Compact);
  WriteJSON(writer, request);
  // Into the second file, past its first block.
  std::string buffer(65536, '\0');
  for (std::uint64_t done = 0; done < body.Size() / 2;) done += body.Read(buffer.data(), buffer.size());
  body.Rewind();
  EXPECT_TRUE(readAll(body, 65536) == whole.Text());
}

// Text is escaped at once, however large: the body must not read what the
// caller has since changed.
TEST(JSONUploadBodyTest, LargeTextIsCopiedAtOnce) {
  JSONUploadBody body;
  json::Writer writer(body, json::Layout::Compact);
  {
    std::string value(200 * 1024, 'a');
    writer.String(value);
    // The string is overwritten and then destroyed before the first read, so a body that had kept
    // a reference could not produce the expected run of a.
    value.assign(value.size(), 'b');
  }
  const std::string all = readAll(body, 4096);
  EXPECT_EQ(all, "\"" + std::string(200 * 1024, 'a') + "\"");
  EXPECT_EQ(all.size(), body.Size());
}

}  // namespace
}  // namespace oxlen
