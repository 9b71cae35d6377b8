#include "oxlen/default_value_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "json/reader.h"

namespace oxlen {

namespace {

double readDouble(std::string_view number) {
  double value = 0;
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range) {
    value = std::strtod(std::string(number).c_str(), nullptr);
  }
  return value;
}

// A double as the default value format writes it: the shortest digits that
// read back to the same value, in exponent form when the decimal exponent is
// below -4 or at least 6.
std::string formatNumber(double value) {
  if (std::isinf(value)) return value < 0 ? "-Inf" : "+Inf";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::string sign;
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.remove_prefix(1);
  }
  std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponentText = text.substr(e + 1);
  if (!exponentText.empty() && exponentText[0] == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

  if (exponent < -4 || exponent >= 6) {
    std::string out = sign + digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  int point = exponent + 1;  // digits before the decimal point
  int count = static_cast<int>(digits.size());
  if (point <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  if (point >= count) return sign + digits + std::string(static_cast<std::size_t>(point - count), '0');
  return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." +
         digits.substr(static_cast<std::size_t>(point));
}

// Formats in two steps. The first writes every value in the order of the
// text, objects included, and notes only the objects whose members print in
// another order (or repeat a name): their sorted members as spans of what was
// written. The second copies what was written, jumping through those spans.
// Nothing is moved when an object closes, so nested objects that each need
// sorting cost no more than flat ones. Offset is the width of a position in
// the written text; a narrow one halves the bookkeeping of ordinary replies.
template <typename Offset>
class Formatter {
 public:
  explicit Formatter(const json::CheckedJSON& checked) : cursor_(checked) {}

  std::string run() {
    writeInTextOrder();
    // The walk's own stacks are empty now; give their memory back before the copy.
    std::vector<char>().swap(open_);
    std::vector<Offset>().swap(objectStarts_);
    std::vector<Span>().swap(members_);
    std::string().swap(scratch_);
    if (sortedObjects_.empty()) return std::move(written_);
    return copyInPrintingOrder();
  }

 private:
  // One object member as written, "name:value": where it starts, how long its
  // name is and where it ends. For a sorted object, the first span holds where
  // its members start and end, and how many it keeps, in KeyLength.
  struct Span {
    Offset Start;
    Offset KeyLength;
    Offset End;
  };

  // The state of an open container, one byte each.
  static constexpr char emptyArray = '[';
  static constexpr char array = ']';
  static constexpr char emptyObject = '{';
  static constexpr char object = '}';

  Offset position() const { return static_cast<Offset>(written_.size()); }

  std::string_view keyOf(const Span& member) const {
    return std::string_view(written_).substr(member.Start, member.KeyLength);
  }

  void writeInTextOrder() {
    writeOrOpenValue();
    while (!open_.empty()) {
      char& state = open_.back();
      if (state == emptyArray || state == array) {
        if (!cursor_.NextElement()) {
          written_ += ']';
          open_.pop_back();
          continue;
        }
        if (state == array) written_ += ' ';
        state = array;
      } else {
        if (!cursor_.NextMember(key_)) {
          closeObject();
          continue;
        }
        if (state == object) written_ += ' ';
        state = object;
        members_.push_back({position(), static_cast<Offset>(key_.size()), 0});
        written_ += key_;
        written_ += ':';
      }
      writeOrOpenValue();
    }
  }

  // A scalar is written whole; a container only opened.
  void writeOrOpenValue() {
    switch (cursor_.Peek()) {
      case '{':
        cursor_.BeginObject();
        written_ += "map[";
        open_.push_back(emptyObject);
        objectStarts_.push_back(static_cast<Offset>(members_.size()));
        return;
      case '[':
        cursor_.BeginArray();
        written_ += '[';
        open_.push_back(emptyArray);
        return;
      case '"':
        cursor_.ReadString(scratch_);
        written_ += scratch_;
        return;
      case 't':
      case 'f':
        written_ += cursor_.ReadBool() ? "true" : "false";
        return;
      case 'n':
        cursor_.ReadNull();
        written_ += "<nil>";
        return;
      default:
        written_ += formatNumber(readDouble(cursor_.ReadNumber()));
    }
  }

  void closeObject() {
    std::size_t first = objectStarts_.back();
    objectStarts_.pop_back();
    open_.pop_back();
    // Each member ends at the blank before the next one, the last at the closing bracket.
    bool sorted = true;
    for (std::size_t i = first; i < members_.size(); ++i) {
      if (i + 1 < members_.size()) {
        members_[i].End = members_[i + 1].Start - 1;
        if (!(keyOf(members_[i]) < keyOf(members_[i + 1]))) sorted = false;
      } else {
        members_[i].End = position();
      }
    }
    if (!sorted) keepSortedMembers(first);
    members_.resize(first);
    written_ += ']';
  }

  // Ascending byte order of the names; of equal names only the last one written.
  void keepSortedMembers(std::size_t first) {
    auto begin = members_.begin() + static_cast<std::ptrdiff_t>(first);
    Span whole{begin->Start, 0, members_.back().End};
    // Ties broken by position: a stable order without the buffer of a stable sort.
    std::sort(begin, members_.end(), [this](const Span& a, const Span& b) {
      int order = keyOf(a).compare(keyOf(b));
      return order < 0 || (order == 0 && a.Start < b.Start);
    });
    std::size_t header = sortedObjects_.size();
    sortedObjects_.push_back(whole);
    for (auto it = begin; it != members_.end(); ++it) {
      if (it + 1 != members_.end() && keyOf(*(it + 1)) == keyOf(*it)) continue;
      sortedObjects_.push_back(*it);
      ++sortedObjects_[header].KeyLength;
    }
    sortedStarts_.push_back(static_cast<Offset>(header));
  }

  std::string copyInPrintingOrder() {
    // Objects closed innermost first; the copy looks them up by where they start.
    std::sort(sortedStarts_.begin(), sortedStarts_.end(),
              [this](Offset a, Offset b) { return sortedObjects_[a].Start < sortedObjects_[b].Start; });
    std::string out;
    // Dropping repeated names only shortens the text.
    out.reserve(written_.size());
    // A stretch of the written text to copy, or a sorted object whose members
    // are copied one after another (then begin is its header, next the member due).
    struct Frame {
      Offset Begin;
      Offset Next;
      bool SortedObject;
    };
    std::vector<Frame> frames{{0, position(), false}};
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.SortedObject) {
        const Span& whole = sortedObjects_[frame.Begin];
        if (frame.Next == whole.KeyLength) {
          frames.pop_back();
          continue;
        }
        if (frame.Next > 0) out += ' ';
        const Span& member = sortedObjects_[frame.Begin + 1 + frame.Next];
        ++frame.Next;
        frames.push_back({member.Start, member.End, false});
        continue;
      }
      // For a stretch, next is where it ends. The objects inside it start after
      // its beginning: the first member of a sorted object starts where the object does.
      auto found = std::upper_bound(sortedStarts_.begin(), sortedStarts_.end(), frame.Begin,
                                    [this](Offset at, Offset header) { return at < sortedObjects_[header].Start; });
      if (found == sortedStarts_.end() || sortedObjects_[*found].Start >= frame.Next) {
        out.append(written_, frame.Begin, frame.Next - frame.Begin);
        frames.pop_back();
        continue;
      }
      const Span& whole = sortedObjects_[*found];
      out.append(written_, frame.Begin, whole.Start - frame.Begin);
      frame.Begin = whole.End;  // the rest of the stretch, from the object's closing bracket
      frames.push_back({*found, 0, true});
    }
    return out;
  }

  json::Cursor cursor_;
  std::string written_;
  std::string key_;
  std::string scratch_;
  std::vector<char> open_;            // the state of each open container, innermost last
  std::vector<Offset> objectStarts_;  // for each open object, its first entry in members_
  std::vector<Span> members_;         // the members of the open objects so far
  std::vector<Span> sortedObjects_;   // for each object to sort: its whole span, then its members in order
  std::vector<Offset> sortedStarts_;  // where each object to sort begins in sortedObjects_
};

}  // namespace

std::string FormatDefaultValue(const json::CheckedJSON& checked) {
  // The written text is at most three times as long as the JSON text (a byte
  // that is not UTF-8 becomes U+FFFD), so 32-bit positions serve up to 1 GiB.
  if (checked.Text().size() <= std::numeric_limits<std::uint32_t>::max() / 4) {
    return Formatter<std::uint32_t>(checked).run();
  }
  return Formatter<std::uint64_t>(checked).run();
}

}  // namespace oxlen
