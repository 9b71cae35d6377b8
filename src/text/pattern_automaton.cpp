#include "text/pattern_automaton.h"

#include <deque>

#include "text/bytes.h"

namespace text {

PatternAutomaton::PatternAutomaton() : nodes_(1) {}

PatternAutomaton::State PatternAutomaton::child(State state, unsigned char byte) const {
  for (const auto& [label, next] : nodes_[state].children) {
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
      node.depth = nodes_[at].depth + 1;
      nodes_.push_back(std::move(node));
      nodes_[at].children.emplace_back(byte, next);
    }
    at = next;
  }
  if (nodes_[at].terminal) return;
  nodes_[at].terminal = true;
  ++patterns_;
  link();
}

void PatternAutomaton::link() {
  fromStart_.fill(Start);
  std::deque<State> queue;
  for (const auto& [byte, next] : nodes_[Start].children) {
    fromStart_[byte] = next;
    nodes_[next].fallback = Start;
    nodes_[next].match = nodes_[next].terminal ? nodes_[next].depth : 0;
    queue.push_back(next);
  }
  while (!queue.empty()) {
    const State at = queue.front();
    queue.pop_front();
    for (const auto& [byte, next] : nodes_[at].children) {
      State fallback = nodes_[at].fallback;
      while (fallback != Start && child(fallback, byte) == Start) fallback = nodes_[fallback].fallback;
      Node& node = nodes_[next];
      node.fallback = fallback == Start ? fromStart_[byte] : child(fallback, byte);
      node.match = node.terminal ? node.depth : nodes_[node.fallback].match;
      queue.push_back(next);
    }
  }
}

PatternAutomaton::State PatternAutomaton::Next(State state, unsigned char byte) const {
  while (state != Start) {
    if (const State next = child(state, byte); next != Start) return next;
    state = nodes_[state].fallback;
  }
  return fromStart_[byte];
}

}  // namespace text
