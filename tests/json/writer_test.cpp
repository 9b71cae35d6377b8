#include "json/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct EscapeCase {
  std::string Raw;
  std::string Quoted;
};

TEST(Quote, EscapesByTheProgramsRules) {
  const std::vector<EscapeCase> cases = {
      {"plain text", R"("plain text")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
      {"<api-key> & co", R"("\u003capi-key\u003e \u0026 co")"},
      {"\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")"},
      {"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80\""},
      {"\xff", R"("\ufffd")"},
      {"a\xc3", R"("a\ufffd")"},                    // truncated sequence at the end
      {"\xc3(", R"("\ufffd(")"},                    // bad continuation byte
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},  // encoded surrogate is not UTF-8
      {"\xc0\xaf", R"("\ufffd\ufffd")"},            // overlong form
      {"\x7f", "\"\x7f\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::Quote(c.Raw), c.Quoted) << c.Raw;
    EXPECT_EQ(json::EscapedLength(c.Raw) + 2, c.Quoted.size()) << c.Raw;
  }
}

TEST(Quote, FindsEveryByteThatNeedsEscapingInLongRuns) {
  // Long runs are scanned eight bytes at a time; a special byte at any position must still be seen.
  const std::string specials[] = {
      std::string(1, '\0'), "\x1f", "\"", "\\", "<", ">", "&", "\x7f", "\x80", "\xff", "\xc3\xa9", "\xe2\x80\xa8"};
  for (const std::string& special : specials) {
    const std::string alone = json::Quote(special);
    // Positions 0 to 16 span two eight-byte steps and one byte more; at 7 the two bytes of
    // \xc3\xa9 lie across a step boundary.
    for (std::size_t at = 0; at < 17; ++at) {
      const std::string raw = std::string(at, 'a') + special + std::string(17 - at, 'b');
      const std::string want =
          "\"" + std::string(at, 'a') + alone.substr(1, alone.size() - 2) + std::string(17 - at, 'b') + "\"";
      EXPECT_EQ(json::Quote(raw), want) << at;
      EXPECT_EQ(json::EscapedLength(raw) + 2, want.size()) << at;
    }
  }
}

TEST(AppendEscapedPiece, PiecesJoinToTheWholeEscape) {
  std::string raw;
  for (int i = 0; i < 2000; ++i) raw += "x\xe6\x97\xa5<\xff\n";
  std::string whole;
  json::AppendEscaped(whole, raw);
  for (std::size_t step : {1u, 2u, 3u, 7u, 4096u}) {
    std::string joined;
    // The returned offset, not offset + step, starts the next piece. With step 2 the first limit
    // falls inside the three-byte character at bytes 1 to 3, and the final limit can lie beyond
    // the end of raw.
    for (std::size_t offset = 0; offset < raw.size();)
      offset = json::AppendEscapedPiece(joined, raw, offset, offset + step);
    EXPECT_EQ(joined, whole) << step;
  }
}

void writeSample(json::Writer& w) {
  w.BeginObject();
  w.Key("b");
  w.BeginArray();
  w.Integer(-3);
  w.String("x");
  // Empty containers must stay {} and [] in the indented layout too, without a line break inside.
  w.BeginObject();
  w.EndObject();
  w.BeginArray();
  w.EndArray();
  w.EndArray();
  w.Key("a");
  w.BeginObject();
  w.Key("n");
  w.Null();
  w.Key("t");
  w.Boolean(true);
  w.EndObject();
  w.EndObject();
}

TEST(Writer, CompactAndIndentedLayouts) {
  json::StringSink compact;
  json::Writer c(compact, json::Layout::Compact);
  writeSample(c);
  EXPECT_EQ(compact.Text(), R"({"b":[-3,"x",{},[]],"a":{"n":null,"t":true}})");

  json::StringSink indented;
  json::Writer i(indented, json::Layout::Indented);
  writeSample(i);
  EXPECT_EQ(indented.Text(), R"({
  "b": [
    -3,
    "x",
    {},
    []
  ],
  "a": {
    "n": null,
    "t": true
  }
})");
}

// A member of each kind; a text literal is a string, not a switch, and an
// int is an integer.
TEST(Writer, MembersOfEachKind) {
  json::StringSink sink;
  json::Writer w(sink, json::Layout::Compact);
  const std::string owned = "owned <text>";
  w.BeginObject();
  w.Member("literal", "text");
  w.Member("owned", owned);
  w.Member("view", std::string_view(owned).substr(0, 5));
  w.Member("int", 7);
  w.Member("wide", std::int64_t{-9007199254740993});
  w.Member("on", true);
  w.Member("off", false);
  w.EndObject();
  EXPECT_EQ(sink.Text(),
            R"({"literal":"text","owned":"owned \u003ctext\u003e","view":"owned","int":7,"wide":-9007199254740993,)"
            R"("on":true,"off":false})");
}

}  // namespace

namespace {

// Keeps every piece a sink hands on, separately.
class PieceSink : public json::Sink {
 public:
  void Append(std::string_view text) override {
    if (!text.empty()) Pieces.emplace_back(text);
  }
  std::string joined() const {
    std::string all;
    for (const std::string& piece : Pieces) all += piece;
    return all;
  }
  std::vector<std::string> Pieces;
};

TEST(BufferedSink, HandsOnTheSameBytesAsTheWholeDocument) {
  // Long plain runs bypass the buffer; escapes and short runs go through it.
  std::string value(100, 'a');
  value += "<\n\xff";
  value += std::string(50, 'b');
  json::StringSink whole;
  json::Writer wholeWriter(whole, json::Layout::Indented);
  wholeWriter.BeginArray();
  wholeWriter.String(value);
  wholeWriter.EndArray();
  for (std::size_t limit : {8u, 64u, 1u << 20}) {
    PieceSink target;
    json::BufferedSink sink(target, limit);
    json::Writer w(sink, json::Layout::Indented);
    w.BeginArray();
    w.String(value);
    w.EndArray();
    sink.Flush();
    EXPECT_EQ(target.joined(), whole.Text()) << limit;
    if (limit == 1u << 20) {
      // A document smaller than the buffer leaves in one piece.
      EXPECT_EQ(target.Pieces.size(), 1u);
    } else {
      // The long run is handed on as it lies, not copied through the buffer.
      EXPECT_NE(std::find(target.Pieces.begin(), target.Pieces.end(), std::string(100, 'a')), target.Pieces.end())
          << limit;
    }
  }
}

}  // namespace
