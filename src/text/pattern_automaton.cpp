#include "text/pattern_automaton.h"

#include <deque>

#include "text/bytes.h"

namespace text {

PatternAutomaton::PatternAutomaton() : nodes_(1) {}

PatternAutomaton::State PatternAutomaton::child(State state, unsigned char byte) const {
  for (const auto& [label, next] : nodes_[state].Children) {
    if (label == byte) return next;
  }
  return Start;  // no node has Start as a child: it stands for none
}

void PatternAutomaton::Add(std::string_view pattern) {
  if (pattern.empty()) return;
  State at = Start;
  for (const unsigned char byte : BytesOf(pattern)) {
    State next = child(at, byte);
    if (next == Start) {
      next = static_cast<State>(nodes_.size());
      Node node;
      node.Depth = nodes_[at].Depth + 1;
      nodes_.push_back(std::move(node));
      nodes_[at].Children.emplace_back(byte, next);
    }
    at = next;
  }
  if (nodes_[at].Terminal) return;
  nodes_[at].Terminal = true;
  ++patterns_;
  link();
}

void PatternAutomaton::link() {
  fromStart_.fill(Start);
  std::deque<State> queue;
  for (const auto& [byte, next] : nodes_[Start].Children) {
    fromStart_[byte] = next;
    nodes_[next].Fallback = Start;
    nodes_[next].Match = nodes_[next].Terminal ? nodes_[next].Depth : 0;
    queue.push_back(next);
  }
  while (!queue.empty()) {
    const State at = queue.front();
    queue.pop_front();
    for (const auto& [byte, next] : nodes_[at].Children) {
      State fallback = nodes_[at].Fallback;
      while (fallback != Start && child(fallback, byte) == Start) fallback = nodes_[fallback].Fallback;
      Node& node = nodes_[next];
      node.Fallback = fallback == Start ? fromStart_[byte] : child(fallback, byte);
      node.Match = node.Terminal ? node.Depth : nodes_[node.Fallback].Match;
      queue.push_back(next);
    }
  }
}

PatternAutomaton::State PatternAutomaton::Next(State state, unsigned char byte) const {
  while (state != Start) {
    if (const State next = child(state, byte); next != Start) return next;
    state = nodes_[state].Fallback;
  }
  return fromStart_[byte];
}

}  // namespace text
