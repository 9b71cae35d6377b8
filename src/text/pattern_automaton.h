#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace text {

// Several patterns searched for in one pass over a text, whatever their
// number (Aho-Corasick): the automaton reads the text a byte at a time, and
// each state stands for the longest end of what was read that begins a
// pattern. Reading a text costs time linear in its length.
class PatternAutomaton {
 public:
  using State = std::uint32_t;
  // The state before anything is read, and after a text no pattern can continue.
  static constexpr State Start = 0;

  PatternAutomaton();

  // Adds a pattern; an empty one, or one added before, changes nothing.
  void Add(std::string_view pattern);
  bool Empty() const { return patterns_ == 0; }

  // The state after reading byte in state.
  State Next(State state, unsigned char byte) const;
  // How many of the last bytes read the state stands for: a match still to
  // come begins no earlier than that many bytes back.
  std::size_t Depth(State state) const { return nodes_[state].Depth; }
  // The length of the longest pattern that ends with the last byte read, 0
  // when none does. Of the patterns ending there it begins first.
  std::size_t MatchLength(State state) const { return nodes_[state].Match; }

 private:
  struct Node {
    std::vector<std::pair<unsigned char, State>> Children;
    State Fallback = Start;  // the state of the longest proper end of this node's text
    std::uint32_t Depth = 0;
    std::uint32_t Match = 0;
    bool Terminal = false;
  };
  State child(State state, unsigned char byte) const;
  // Fallbacks and match lengths again, breadth first, after a pattern was added.
  void link();

  std::vector<Node> nodes_;
  std::array<State, 256> fromStart_{};  // Start's moves, looked up on almost every byte
  std::size_t patterns_ = 0;
};

}  // namespace text
