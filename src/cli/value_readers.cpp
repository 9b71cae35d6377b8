/*
 * Converts the text of an option value into an integer or a switch, or throws a ValueError whose
 * message quotes the text. For integers, the sign is split off first, the magnitude is read as an
 * unsigned number in the detected base, and the signed range is checked last. Underscores are
 * skipped while reading and their placement is judged afterwards.
 */
#include "cli/value_readers.h"

#include <limits>
#include <string>

#include "cli/parse_error.h"
#include "text/ascii_case.h"
#include "text/quoting.h"

namespace cli {

namespace {

ValueError syntaxError(std::string_view function, std::string_view text) {
  return ValueError("strconv." + std::string(function) + ": parsing " + text::Quote(text) + ": invalid syntax");
}

ValueError rangeError(std::string_view function, std::string_view text) {
  return ValueError("strconv." + std::string(function) + ": parsing " + text::Quote(text) + ": value out of range");
}

// Underscores are allowed only between digits, or between a base prefix and a digit.
bool underscoresWellPlaced(std::string_view s) {
  char saw = '^';  // '^' start, '0' digit or prefix, '_' underscore, '!' anything else
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    s.remove_prefix(1);
  }
  std::size_t i = 0;
  bool hex = false;
  const char prefix = s.size() >= 2 ? text::ASCIILower(s[1]) : '\0';
  // A base prefix counts as a digit, so 0x_1f passes, while _1, 1__2 and 1_ fail.
  if (s.size() >= 2 && s[0] == '0' && (prefix == 'b' || prefix == 'o' || prefix == 'x')) {
    i = 2;
    saw = '0';
    hex = prefix == 'x';
  }
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && text::ASCIILower(c) >= 'a' && text::ASCIILower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') {
        return false;
      }
      saw = '_';
      continue;
    }
    if (saw == '_') {
      return false;
    }
    saw = '!';
  }
  return saw != '_';
}

// The magnitude of an unsigned number with base detection. Errors name the
// whole original text (with its sign), as the caller reports it.
std::uint64_t readMagnitude(std::string_view digits, std::string_view original) {
  constexpr std::string_view function = "ParseInt";
  if (digits.empty()) {
    throw syntaxError(function, original);
  }
  std::uint64_t base = 10;
  std::string_view s = digits;
  if (s[0] == '0') {
    // The length test demands something after the prefix. A bare 0x therefore goes to the octal
    // branch, where x is rejected as a digit.
    if (s.size() >= 3 && text::ASCIILower(s[1]) == 'b') {
      base = 2;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && text::ASCIILower(s[1]) == 'o') {
      base = 8;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && text::ASCIILower(s[1]) == 'x') {
      base = 16;
      s.remove_prefix(2);
    } else {
      // Plain leading zero: 017 reads as 15 and 08 is a syntax error. For 0 alone nothing is left
      // to loop over and the result is 0.
      base = 8;
      s.remove_prefix(1);
    }
  }
  constexpr std::uint64_t maxValue = std::numeric_limits<std::uint64_t>::max();
  // The smallest n for which n * base no longer fits. For base 10 it is 1844674407370955162, since
  // ten times that exceeds 18446744073709551615.
  const std::uint64_t cutoff = maxValue / base + 1;
  bool underscores = false;
  std::uint64_t n = 0;
  for (const char c : s) {
    std::uint64_t d = 0;
    if (c == '_') {
      underscores = true;
      continue;
    }
    if (c >= '0' && c <= '9') {
      d = static_cast<std::uint64_t>(c - '0');
    } else if (text::ASCIILower(c) >= 'a' && text::ASCIILower(c) <= 'z') {
      // Maps a to z onto 10 to 35 in either case; the comparison with base below rejects those too
      // large, such as g in hexadecimal.
      d = static_cast<std::uint64_t>(text::ASCIILower(c) - 'a' + 10);
    } else {
      throw syntaxError(function, original);
    }
    if (d >= base) {
      throw syntaxError(function, original);
    }
    // Overflow is reported as soon as it happens, before later characters are looked at.
    if (n >= cutoff) {
      throw rangeError(function, original);
    }
    n *= base;
    const std::uint64_t next = n + d;
    // Unsigned addition wraps on overflow, which shows as a smaller sum: for 18446744073709551616
    // the last step adds 6 to 18446744073709551610 and gets 0.
    if (next < n) {
      throw rangeError(function, original);
    }
    n = next;
  }
  // Checks digits rather than s, because the prefix matters for placement. Coming after the loop,
  // it lets a range error win over a misplaced underscore.
  if (underscores && !underscoresWellPlaced(digits)) {
    throw syntaxError(function, original);
  }
  return n;
}

}  // namespace

std::int64_t ReadInteger(std::string_view text) {
  if (text.empty()) {
    throw syntaxError("ParseInt", text);
  }
  std::string_view digits = text;
  bool negative = false;
  // Only one sign is removed; in +-5 the second reaches readMagnitude and is a syntax error, as is
  // a sign with nothing after it.
  if (digits[0] == '+') {
    digits.remove_prefix(1);
  } else if (digits[0] == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  const std::uint64_t magnitude = readMagnitude(digits, text);
  // 2^63, one more than the largest positive value but still allowed as a negative magnitude.
  constexpr std::uint64_t limit = std::uint64_t{1} << 63;
  if (!negative && magnitude >= limit) {
    throw rangeError("ParseInt", text);
  }
  if (negative && magnitude > limit) {
    throw rangeError("ParseInt", text);
  }
  if (negative) {
    // The minimum is returned directly, because its magnitude has no positive int64_t to negate.
    return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  }
  return static_cast<std::int64_t>(magnitude);
}

// Leaves value untouched when it returns false.
bool TryReadSwitch(std::string_view text, bool& value) {
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True") {
    value = true;
    return true;
  }
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" || text == "False") {
    value = false;
    return true;
  }
  return false;
}

bool ReadSwitch(std::string_view text) {
  bool value = false;
  if (!TryReadSwitch(text, value)) {
    throw ValueError("strconv.ParseBool: parsing " + text::Quote(text) + ": invalid syntax");
  }
  return value;
}

}  // namespace cli
