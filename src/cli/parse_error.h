#pragma once

#include <stdexcept>

namespace cli {

// A command line the parser rejects; what() is the exact message for the user.
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value that an option's reader rejects; what() is the reader's complaint,
// which quotes the value and ends in "invalid syntax" or "value out of range".
class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace cli
