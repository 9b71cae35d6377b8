#include "oxlen/default_value_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.h"

namespace oxlen {
namespace {

// The former formatter, one node per value, kept as the model the one-pass
// formatter must match byte for byte. Scalars go through the formatter
// itself: the tables below pin them down.
struct ModelNode {
  char Kind = 'n';
  std::string Key;
  std::string_view Text;
  std::vector<std::size_t> Children;
};

// The format of a text that must be one JSON value.
std::string formatted(std::string_view jsonText) { return FormatDefaultValue(json::CheckJSON(std::string(jsonText))); }

std::string modelFormat(std::string_view jsonText) {
  const json::CheckedJSON checked = json::CheckJSON(std::string(jsonText));
  json::Cursor cursor(checked);
  std::vector<ModelNode> nodes;
  std::vector<std::size_t> open;
  std::string key;
  auto add = [&](std::string name) {
    ModelNode node;
    node.Kind = cursor.Peek();
    node.Key = std::move(name);
    if (node.Kind == '{') {
      cursor.BeginObject();
    } else if (node.Kind == '[') {
      cursor.BeginArray();
    } else {
      node.Text = cursor.SkipValue();
    }
    std::size_t index = nodes.size();
    if (!open.empty()) nodes[open.back()].Children.push_back(index);
    bool container = node.Kind == '{' || node.Kind == '[';
    nodes.push_back(std::move(node));
    if (container) open.push_back(index);
  };
  add("");
  while (!open.empty()) {
    bool more = nodes[open.back()].Kind == '{' ? cursor.NextMember(key) : cursor.NextElement();
    if (more) {
      add(key);
    } else {
      open.pop_back();
    }
  }
  for (ModelNode& node : nodes) {
    if (node.Kind != '{') continue;
    std::stable_sort(node.Children.begin(), node.Children.end(),
                     [&](std::size_t a, std::size_t b) { return nodes[a].Key < nodes[b].Key; });
    std::vector<std::size_t> unique;
    for (std::size_t i = 0; i < node.Children.size(); ++i) {
      std::size_t child = node.Children[i];
      bool shadowed = i + 1 < node.Children.size() && nodes[node.Children[i + 1]].Key == nodes[child].Key;
      if (!shadowed) unique.push_back(child);
    }
    node.Children = std::move(unique);
  }
  std::string out;
  std::vector<std::pair<std::size_t, std::size_t>> writing;
  auto write = [&](std::size_t index) {
    const ModelNode& node = nodes[index];
    if (node.Kind == '{' || node.Kind == '[') {
      out += node.Kind == '{' ? "map[" : "[";
      writing.emplace_back(index, 0);
    } else {
      out += formatted(node.Text);
    }
  };
  write(0);
  while (!writing.empty()) {
    auto& [index, position] = writing.back();
    const ModelNode& node = nodes[index];
    if (position == node.Children.size()) {
      out += ']';
      writing.pop_back();
      continue;
    }
    if (position > 0) out += ' ';
    std::size_t child = node.Children[position++];
    if (node.Kind == '{') out += nodes[child].Key + ":";
    write(child);
  }
  return out;
}

// A random JSON text with few distinct names, so that objects often repeat a
// name, come unsorted and nest.
class RandomJSON {
 public:
  // With a given standard library the same seed yields the same series of texts, so a failure can
  // be repeated.
  explicit RandomJSON(unsigned seed) : random_(seed) {}

  std::string next() {
    std::string text;
    value(text, 0);
    return text;
  }

 private:
  // Gives a number from 0 to bound - 1. The bound must be at least 1, since 0 - 1 would wrap to
  // the largest size.
  std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }

  // Appends one value. From depth 6 on it picks scalars, which ends the recursion; above that,
  // objects, arrays and scalars are equally likely.
  void value(std::string& text, int depth) {
    static const char* const names[] = {R"("")",       R"("a")", R"("b")",   R"("ab")", R"("a b")",
                                        R"("\u0061")", R"("é")", "\"\xff\"", R"("a:")", R"("B")"};
    static const char* const scalars[] = {"0",    "-0",    "1e6",      "0.00001",  "12.5",    "true",  "false",
                                          "null", R"("")", R"("x y")", "\"\xc3\"", R"("\n")", R"("]")"};
    std::size_t kind = depth >= 6 ? 2 : below(3);
    if (kind == 2) {
      text += scalars[below(std::size(scalars))];
      return;
    }
    bool object = kind == 0;
    text += object ? '{' : '[';
    std::size_t count = below(5);
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += ',';
      if (object) {
        text += names[below(std::size(names))];
        text += ':';
      }
      value(text, depth + 1);
    }
    text += object ? '}' : ']';
  }

  std::mt19937 random_;
};

TEST(FormatDefaultValueTest, NumbersInShortestFormWithExponentsOutsideTheMiddleRange) {
  struct Case {
    std::string JSON;
    std::string Text;
  };
  const Case cases[] = {
      {"500", "500"},
      {"1e6", "1e+06"},
      {"999999", "999999"},
      {"123456.5", "123456.5"},
      {"1234567", "1.234567e+06"},
      {"0.0001", "0.0001"},
      {"0.00001", "1e-05"},
      {"0.000012345", "1.2345e-05"},
      {"1.5", "1.5"},
      {"-2.25", "-2.25"},
      {"0", "0"},
      {"-0", "-0"},
      {"1e21", "1e+21"},
      {"1e100", "1e+100"},
      {"1e-100", "1e-100"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"12345678901234567890", "1.2345678901234567e+19"},
      {"[1,[2,\"x y\"],{}]", "[1 [2 x y] map[]]"},
      {R"({"z":null,"a":{"y":false,"x":"\u0041"}})", "map[a:map[x:A y:false] z:<nil>]"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(c.JSON), c.Text) << c.JSON;
}

TEST(FormatDefaultValueTest, ObjectsInNameOrderWithTheLastOfEqualNames) {
  struct Case {
    std::string JSON;
    std::string Text;
  };
  const Case cases[] = {
      {R"({"b":1,"a":2,"b":3})", "map[a:2 b:3]"},
      {R"({"a":1,"\u0061":2})", "map[a:2]"},
      {R"({"ab":1,"a":2,"a b":3,"":4})", "map[:4 a:2 a b:3 ab:1]"},
      {"{\"\xc3\xa9\":1,\"z\":2}", "map[z:2 \xc3\xa9:1]"},
      {R"({"b":{"d":1,"c":2},"a":[{"y":1,"x":2},{"b":0,"b":1}]})", "map[a:[map[x:2 y:1] map[b:1]] b:map[c:2 d:1]]"},
      {R"({"b":{"b":1,"a":2},"a":{"b":3,"a":4},"b":{"d":5,"c":6}})", "map[a:map[a:4 b:3] b:map[c:6 d:5]]"},
      {R"({"a:":1,"a":2})", "map[a:2 a::1]"},
      {R"( { "b" : [ ] , "a" : { } } )", "map[a:map[] b:[]]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatted(c.JSON), c.Text) << c.JSON;
    EXPECT_EQ(modelFormat(c.JSON), c.Text) << c.JSON;
  }
}

TEST(FormatDefaultValueTest, AgreesWithTheNodeModelOnRandomTexts) {
  RandomJSON random(17);
  for (int i = 0; i < 5000; ++i) {
    std::string json = random.next();
    ASSERT_EQ(formatted(json), modelFormat(json)) << json;
  }
}

TEST(FormatDefaultValueTest, AnyNestingWithoutRecursion) {
  constexpr int depth = 200000;
  std::string arrays = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ(formatted(arrays), arrays);

  std::string objects;
  std::string text;
  for (int i = 0; i < depth; ++i) {
    objects += R"({"a":)";
    text += "map[a:";
  }
  objects += "1" + std::string(depth, '}');
  text += "1" + std::string(depth, ']');
  EXPECT_EQ(formatted(objects), text);

  // Every level sorted anew: the case whose cost grew with depth squared when each closing object moved its text.
  constexpr int sortedDepth = 100000;
  std::string unsorted;
  std::string sorted;
  for (int i = 0; i < sortedDepth; ++i) {
    unsorted += R"({"b":0,"a":)";
    sorted += "map[a:";
  }
  unsorted += "null";
  sorted += "<nil>";
  for (int i = 0; i < sortedDepth; ++i) {
    unsorted += '}';
    sorted += " b:0]";
  }
  EXPECT_EQ(formatted(unsorted), sorted);
}

}  // namespace
}  // namespace oxlen
