#include "oxlen/records.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "json/reader.h"
#include "oxlen/reply_decoding.h"
#include "support/expect_throw.h"
#include "support/media_list.h"

namespace oxlen {
namespace {

std::string compact(const auto& record) {
  json::StringSink sink;
  json::Writer writer(sink, json::Layout::Compact);
  WriteJSON(writer, record);
  return sink.Take();
}

std::string indented(const auto& record) {
  json::StringSink sink;
  json::Writer writer(sink, json::Layout::Indented);
  WriteJSON(writer, record);
  return sink.Take();
}

TEST(ImageRequestJSONTest, MembersInFieldOrderAndAnAbsentExtraBodyAsNull) {
  ImageRequest request{"m", "a <b> & c", "1024x768", std::nullopt};
  EXPECT_EQ(compact(request),
            R"({"model":"m","prompt":"a \u003cb\u003e \u0026 c","size":"1024x768","extra_body":null})");

  request.ExtraBody = ExtraBodyMap{};
  EXPECT_EQ(compact(request), R"({"model":"m","prompt":"a \u003cb\u003e \u0026 c","size":"1024x768","extra_body":{}})");
}

TEST(ImageRequestJSONTest, ExtraBodyMembersInByteOrderOfTheirKeys) {
  ImageRequest request{"", "", "", ExtraBodyMap{}};
  (*request.ExtraBody)["response_format"] = "url";
  (*request.ExtraBody)["image"] = support::MediaList({"data:image/png;base64,AA==", "https://x/y.png"});
  (*request.ExtraBody)["Zeta"] = std::int64_t{3};
  (*request.ExtraBody)["\xc3\xa9t\xc3\xa9"] = true;
  EXPECT_EQ(compact(request),
            "{\"model\":\"\",\"prompt\":\"\",\"size\":\"\",\"extra_body\":{\"Zeta\":3,"
            "\"image\":[\"data:image/png;base64,AA==\",\"https://x/y.png\"],\"response_format\":\"url\","
            "\"\xc3\xa9t\xc3\xa9\":true}}");
  ImageRequest small{"m", "p", "s", ExtraBodyMap{}};
  (*small.ExtraBody)["response_format"] = "url";
  EXPECT_EQ(indented(small),
            "{\n  \"model\": \"m\",\n  \"prompt\": \"p\",\n  \"size\": \"s\",\n  \"extra_body\": {\n"
            "    \"response_format\": \"url\"\n  }\n}");
}

TEST(VideoRequestJSONTest, EmptyMembersAreLeftOut) {
  VideoRequest minimal;
  EXPECT_EQ(compact(minimal), R"({"model":"","prompt":""})");

  VideoRequest request;
  request.Model = "v";
  request.Prompt = "p";
  request.Height = 720;
  EXPECT_EQ(compact(request), R"({"model":"v","prompt":"p","height":720})");

  request.Image = "https://x/a.png";
  request.Mode = "keyframes";
  request.Width = -1;
  request.NumFrames = 121;
  request.FrameRate = 24;
  request.ExtraBody["images"] = support::MediaList({"a", "b"});
  EXPECT_EQ(compact(request),
            R"({"model":"v","prompt":"p","image":"https://x/a.png","mode":"keyframes","height":720,"width":-1,)"
            R"("num_frames":121,"frame_rate":24,"extra_body":{"images":["a","b"]}})");
}

VideoStatus decodeStatus(std::string_view text) {
  VideoStatus status;
  DecodeJSON(std::string(text), status);
  return status;
}

// "ID", "Task_Id" and "STATUS" are accepted because no exact key stands beside them. A member that
// belongs to no field, here "extra", is passed over.
TEST(DecodeTest, MatchesKeysExactlyFirstThenIgnoringCase) {
  VideoStatus status = decodeStatus(
      R"({"ID":"i","Task_Id":"t","video_id":"v","STATUS":"queued","progress":35,"extra":{"x":[1]},"url":"u"})");
  EXPECT_EQ(status.ID, "i");
  EXPECT_EQ(status.TaskID, "t");
  EXPECT_EQ(status.VideoID, "v");
  EXPECT_EQ(status.Status, "queued");
  EXPECT_EQ(status.Progress, 35);
  EXPECT_EQ(status.URL, "u");

  // The exact key wins over a case-folded one wherever it stands.
  EXPECT_EQ(decodeStatus(R"({"URL":"folded","url":"exact"})").URL, "exact");
  EXPECT_EQ(decodeStatus(R"({"url":"exact","URL":"folded"})").URL, "exact");

  // The null item keeps its place as an empty one, which makes three. In an optional field null
  // means no value, while "" is a value and must stay distinct from it.
  ImageResponse response;
  DecodeJSON(R"({"created":5,"DATA":[{"URL":"a","b64_json":null},null,{"b64_json":"","revised_prompt":"r"}]})",
             response);
  EXPECT_EQ(response.Created, 5);
  // Ends the test if items are missing, because the lines below index into Data.
  ASSERT_EQ(response.Data.size(), 3u);
  EXPECT_EQ(response.Data[0].URL, "a");
  EXPECT_FALSE(response.Data[0].B64JSON.has_value());
  EXPECT_EQ(response.Data[1].URL, "");
  EXPECT_EQ(response.Data[2].B64JSON, std::optional<std::string>(""));
  EXPECT_EQ(response.Data[2].RevisedPrompt, std::optional<std::string>("r"));
}

// A null member leaves its field as it was in the fresh record, and a reply of null does the same
// for all of them. White space around the value is allowed.
TEST(DecodeTest, NullsLeaveFieldsEmptyAndATopLevelNullLeavesTheRecordEmpty) {
  VideoStatus status = decodeStatus(R"( {"id":null,"progress":null,"error":null,"seconds":null} )");
  EXPECT_EQ(status.ID, "");
  EXPECT_EQ(status.Progress, 0);
  EXPECT_FALSE(status.Error.has_value());
  EXPECT_EQ(decodeStatus("null").StableID(), "");
  EXPECT_EQ(decodeStatus(" \n{}\t").Status, "");
}

TEST(DecodeTest, BytesThatAreNotUTF8ReadAsReplacementCharacters) {
  VideoStatus status;
  // The byte ff cannot occur in UTF-8, and c3 opens a two-byte sequence that the closing quote
  // cuts short. Each becomes one U+FFFD, the bytes ef bf bd, and the decode still succeeds.
  DecodeJSON("{\"status\":\"in_progress\",\"error\":\"bad \xff byte\",\"url\":\"u\xc3\"}", status);
  EXPECT_EQ(status.Status, "in_progress");
  EXPECT_EQ(status.FailureReason(), "bad \xef\xbf\xbd byte");
  EXPECT_EQ(status.URL, "u\xef\xbf\xbd");
}

TEST(DecodeTest, WrongTypesAndTrailingTextFailTheDecode) {
  // An integer is judged by how it is written as well as by its value: 1e2 is 100 but is refused,
  // and 9223372036854775808 is one more than a signed 64-bit integer can hold.
  const char* failures[] = {
      R"({"seconds":8})",
      R"({"progress":1.5})",
      R"({"progress":"35"})",
      R"({"progress":1e2})",
      R"({"progress":9223372036854775808})",
      R"({"status":true})",
      R"({"id":{}})",
      R"({"Seconds":8,"seconds":"8"})",  // a folded duplicate is still checked
      "[]",
      "\"text\"",
      "42",
      "true",
      "{} {}",
      "{\"id\":\"a\"} x",
      " ",
      "{",
      "{\"id\":\"a\",}",
  };
  for (const char* text : failures) EXPECT_THROW(decodeStatus(text), json::DecodeError) << text;

  // The same strictness holds inside a list: "data" has to be an array, a text is no item, and a
  // wrong type within an item fails the whole reply.
  ImageResponse response;
  EXPECT_THROW(DecodeJSON(R"({"data":{"url":"a"}})", response), json::DecodeError);
  EXPECT_THROW(DecodeJSON(R"({"data":["a"]})", response), json::DecodeError);
  EXPECT_THROW(DecodeJSON(R"({"data":[{"b64_json":1}]})", response), json::DecodeError);
}

TEST(DecodeTest, ErrorTextsNameTheFieldAndTheParserComplaint) {
  support::ExpectThrowWithMessage<json::DecodeError>([&] { decodeStatus(R"({"seconds":8})"); },
                                                     "cannot decode number 8 into field \"seconds\" of type string");
  support::ExpectThrowWithMessage<json::DecodeError>(
      [] { decodeStatus(" "); }, "syntax error at byte 2: unexpected end of input; expected a value");
}

TEST(DecodeTest, AnyNestingIsWalkedWithoutRecursion) {
  // One call per level would be likely to overflow the stack at this depth, whether in decoding,
  // printing or freeing the value. "other" is nested as deeply because members without a field
  // have to be walked too.
  constexpr std::size_t depth = 200000;
  std::string deep = "{\"error\":" + std::string(depth, '[') + std::string(depth, ']') +
                     ",\"other\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  VideoStatus status = decodeStatus(deep);
  EXPECT_EQ(status.FailureReason(), std::string(depth, '[') + std::string(depth, ']'));

  // At a depth of 2 the error would be {"k":{"k":1}} and print as map[k:map[k:1]]: a level adds
  // "map[k:" in front and "]" behind.
  std::string objects;
  for (std::size_t i = 0; i < depth; ++i) objects += "{\"k\":";
  objects += "1" + std::string(depth, '}');
  std::string expected;
  for (std::size_t i = 0; i < depth; ++i) expected += "map[k:";
  expected += "1" + std::string(depth, ']');
  EXPECT_EQ(decodeStatus("{\"error\":" + objects + "}").FailureReason(), expected);

  // The first item of "data" is an array where an object is needed, so this fails on its type. The
  // reply after it fails because its brackets are never closed.
  ImageResponse response;
  EXPECT_THROW(DecodeJSON("{\"data\":" + std::string(depth, '[') + std::string(depth, ']') + "}", response),
               json::DecodeError);
  EXPECT_THROW(decodeStatus("{\"error\":" + std::string(depth, '[') + "}"), json::DecodeError);
}

// An item without members still takes a place, as null does, so positions in Data match positions
// in the reply.
TEST(DecodeTest, ImageItemsWithoutMembersKeepTheirPlaces) {
  ImageResponse response;
  DecodeJSON(R"({"data":[{},{"url":"a"},null,{},{"revised_prompt":""},{}]})", response);
  ASSERT_EQ(response.Data.size(), 6u);
  std::vector<std::string> urls;
  for (const ImageDataItem& item : response.Data) urls.push_back(item.URL.Raw());
  EXPECT_EQ(urls, (std::vector<std::string>{"", "a", "", "", "", ""}));
  EXPECT_EQ(response.Data[4].RevisedPrompt, std::optional<std::string>(""));
  EXPECT_FALSE(response.Data[5].RevisedPrompt.has_value());

  // Decoding into a response that already holds six items replaces them. The exact key "data" wins
  // although "DATA" comes later, so its one empty item is what remains.
  DecodeJSON(R"({"data":[{}],"DATA":[{"url":"folded"}]})", response);
  EXPECT_EQ(response.Data.size(), 1u);
  EXPECT_EQ(response.Data[0].URL, "");
}

// Readings of the reply text that differ from a lenient parser.
TEST(DecodeTest, WireEdgeCases) {
  struct Case {
    std::string Reply;
    bool Decodes;
    std::string Reason;  // FailureReason when it decodes
  };
  const Case cases[] = {
      // A byte-order mark is not white space: the reply is not one JSON value.
      {"\xef\xbb\xbf{\"error\":\"x\"}", false, ""},
      {"{\"error\":\"x\"}\xef\xbb\xbf", false, ""},
      // Nor does a NUL byte end the text.
      {std::string("{\"error\":\"x\"}\0", 14), false, ""},
      {std::string("{\"error\":\"x\0\"}", 14), false, ""},
      // A surrogate escape without its partner is bad text, read as U+FFFD.
      {R"({"error":"a\udc00b"})", true,
       "a\xef\xbf\xbd"
       "b"},
      {R"({"error":"\ud800"})", true, "\xef\xbf\xbd"},
      {R"({"error":"\ud800\u0041"})", true,
       "\xef\xbf\xbd"
       "A"},
      {R"({"unused":"\udc00","error":"e"})", true, "e"},
      {R"({"error":"\ud83d\ude00"})", true, "\xf0\x9f\x98\x80"},
      // A negative zero as written.
      {R"({"error":-0})", true, "-0"},
      {R"({"error":-0.0})", true, "-0"},
      {R"({"error":[0,-0]})", true, "[0 -0]"},
      // A number in "error" is held as a double: one beyond its range does not fit, one below it is zero.
      {R"({"error":[1,-1e400]})", false, ""},
      {R"({"error":{"s":"1e400","n":1E+400}})", false, ""},
      {R"({"unused":1e400,"error":"e"})", true, "e"},
      {R"({"error":-1e-400})", true, "-0"},
      {R"({"error":"1e400"})", true, "1e400"},
  };
  for (const Case& c : cases) {
    if (!c.Decodes) {
      EXPECT_THROW(decodeStatus(c.Reply), json::DecodeError) << c.Reply;
      continue;
    }
    EXPECT_EQ(decodeStatus(c.Reply).FailureReason(), c.Reason) << c.Reply;
  }
  EXPECT_EQ(decodeStatus(R"({"status":"\udfff"})").Status, "\xef\xbf\xbd");
}

TEST(VideoStatusTest, ResultURLAndStableID) {
  // Fields are filled from the least preferred to the most, so each check shows the new one taking
  // over: URL beats RemixedFromVideoID, and VideoID beats TaskID, which beats ID.
  VideoStatus status;
  EXPECT_EQ(status.ResultURL(), "");
  status.RemixedFromVideoID = ServiceText("remix");
  EXPECT_EQ(status.ResultURL(), "remix");
  status.URL = ServiceText("url");
  EXPECT_EQ(status.ResultURL(), "url");

  EXPECT_EQ(status.StableID(), "");
  status.ID = ServiceText("id");
  EXPECT_EQ(status.StableID(), "id");
  status.TaskID = ServiceText("task");
  EXPECT_EQ(status.StableID(), "task");
  status.VideoID = ServiceText("video");
  EXPECT_EQ(status.StableID(), "video");

  // The free functions accept a null pointer and answer as an empty record would.
  EXPECT_EQ(ResultURL(nullptr), "");
  EXPECT_EQ(StableID(nullptr), "");
  EXPECT_EQ(FailureReason(nullptr), "unknown error");
  EXPECT_EQ(StableID(&status), "video");
}

TEST(VideoStatusTest, FailureReasonFromTheErrorMember) {
  struct Case {
    std::string Reply;
    std::string Reason;
  };
  const Case cases[] = {
      {R"({})", "unknown error"},
      {R"({"error":null})", "unknown error"},
      {R"({"error":"content policy"})", "content policy"},
      {R"({"error":""})", ""},
      {R"({"error":{"message":"","error_message":"too long","error":"x"}})", "too long"},
      {R"({"error":{"message":"first","error":"x"}})", "first"},
      {R"({"error":{"error":"inner"}})", "inner"},
      {R"({"error":{"code":7}})", "map[code:7]"},
      {R"({"error":{"message":5,"b":[true,null],"a":{"z":"s"}}})", "map[a:map[z:s] b:[true <nil>] message:5]"},
      {R"({"error":{}})", "map[]"},
      {R"({"error":42})", "42"},
      {R"({"error":true})", "true"},
      {R"({"error":false})", "false"},
      {R"({"error":["a","b"]})", "[a b]"},
      {R"({"error":[]})", "[]"},
      {R"({"Error":"folded"})", "folded"},
      {R"({"error":{"message":"first","message":7}})", "map[message:7]"},
      {R"({"error":{"b":1,"a":2,"b":3}})", "map[a:2 b:3]"},
      {R"({"error":"exact","ERROR":"folded"})", "exact"},
      {R"({"ERROR":"folded","error":null})", "unknown error"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeStatus(c.Reply).FailureReason(), c.Reason) << c.Reply;
}

}  // namespace
}  // namespace oxlen
