#include "cli/option_parser.h"

#include <deque>
#include <iterator>

#include "cli/parse_error.h"
#include "text/quoting.h"

namespace cli {

namespace {

// Passed through Set like a typed value, so it must stay a word that ReadSwitch accepts.
constexpr std::string_view switchOnValue = "true";

class WordReader {
 public:
  WordReader(const OptionSet& options, const std::vector<std::string>& words)
      : options_(options), words_(words.begin(), words.end()) {}

  ParsedWords read() {
    while (!words_.empty()) {
      std::string word = std::move(words_.front());
      words_.pop_front();
      if (word.size() < 2 || word[0] != '-') {
        result_.Positionals.push_back(std::move(word));
        continue;
      }
      if (word[1] == '-') {
        if (word.size() == 2) {
          result_.Positionals.insert(result_.Positionals.end(), std::make_move_iterator(words_.begin()),
                                     std::make_move_iterator(words_.end()));
          break;
        }
        if (readLong(word)) {
          break;
        }
      } else if (readShortGroup(word)) {
        break;
      }
    }
    return std::move(result_);
  }

 private:
  // Each returns true when parsing stops with a help request.
  bool readLong(const std::string& word) {
    std::string_view name = std::string_view(word).substr(2);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      throw ParseError("bad flag syntax: " + word);
    }
    const std::size_t equals = name.find('=');
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view value = hasValue ? name.substr(equals + 1) : std::string_view();
    name = name.substr(0, equals);
    Option* option = options_.Lookup(name);
    if (option == nullptr) {
      if (name == "help") {
        result_.HelpRequested = true;
        return true;
      }
      throw ParseError("unknown flag: --" + std::string(name));
    }
    if (hasValue) {
      option->Set(value);
    } else if (option->IsSwitch()) {
      option->Set(switchOnValue);
    } else if (!words_.empty()) {
      const std::string next = std::move(words_.front());
      words_.pop_front();
      option->Set(next);
    } else {
      throw ParseError("flag needs an argument: " + word);
    }
    return false;
  }

  bool readShortGroup(const std::string& word) {
    std::string_view letters = std::string_view(word).substr(1);
    while (!letters.empty()) {
      const char letter = letters[0];
      Option* option = options_.LookupShorthand(letter);
      if (option == nullptr) {
        if (letter == 'h') {
          result_.HelpRequested = true;
          return true;
        }
        throw ParseError("unknown shorthand flag: " + text::QuoteRune(static_cast<unsigned char>(letter)) + " in -" +
                         std::string(letters));
      }
      std::string_view rest = letters.substr(1);
      if (letters.size() > 2 && letters[1] == '=') {
        option->Set(letters.substr(2));
        rest = {};
      } else if (option->IsSwitch()) {
        option->Set(switchOnValue);
      } else if (letters.size() > 1) {
        option->Set(letters.substr(1));
        rest = {};
      } else if (!words_.empty()) {
        const std::string next = std::move(words_.front());
        words_.pop_front();
        option->Set(next);
      } else {
        throw ParseError("flag needs an argument: " + text::QuoteRune(static_cast<unsigned char>(letter)) + " in -" +
                         std::string(letters));
      }
      letters = rest;
    }
    return false;
  }

  const OptionSet& options_;
  std::deque<std::string> words_;
  ParsedWords result_;
};

}  // namespace

ParsedWords ParseOptionWords(const OptionSet& options, const std::vector<std::string>& words) {
  return WordReader(options, words).read();
}

}  // namespace cli
