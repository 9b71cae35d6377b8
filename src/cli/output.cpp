#include "cli/output.h"

#include <algorithm>
#include <system_error>

namespace cli {

namespace {

constexpr std::string_view hiddenMark = "***";

void writeIgnoringRefusal(OutputStream& stream, std::string_view text) {
  try {
    stream.Write(text);
  } catch (const std::system_error&) {
    // Nothing depends on this text, and there is nowhere left to report its loss.
  }
}

// The first occurrence of any hidden text at or after from: its position and
// length, or npos. Of texts found at the same place the longest counts.
std::pair<std::size_t, std::size_t> findHidden(std::string_view text, std::size_t from,
                                               const std::vector<std::string>& hidden) {
  std::size_t best = std::string_view::npos;
  std::size_t length = 0;
  for (const std::string& secret : hidden) {
    const std::size_t found = text.find(secret, from);
    if (found < best) {
      best = found;
      length = secret.size();
    }
  }
  return {best, length};
}

// Where the end of text that could still grow into a hidden text starts:
// the first position at or after from whose rest is a proper beginning of
// one. text.size() when there is none.
std::size_t heldStart(std::string_view text, std::size_t from, const std::vector<std::string>& hidden) {
  std::size_t longest = 0;
  for (const std::string& secret : hidden) longest = std::max(longest, secret.size());
  std::size_t start = text.size() >= longest ? text.size() - longest + 1 : 0;
  for (start = std::max(start, from); start < text.size(); ++start) {
    const std::string_view rest = text.substr(start);
    for (const std::string& secret : hidden) {
      if (secret.size() > rest.size() && std::string_view(secret).starts_with(rest)) return start;
    }
  }
  return text.size();
}

}  // namespace

void HidingStream::Write(std::string_view text) {
  if (hidden_.empty() && held_.empty()) {
    inner_.Write(text);
    return;
  }
  std::string joined;
  if (!held_.empty()) {
    joined = std::move(held_);
    held_.clear();
    joined += text;
    text = joined;
  }
  std::string shown;
  bool replaced = false;
  std::size_t done = 0;
  for (auto [found, length] = findHidden(text, 0, hidden_); found != std::string_view::npos;
       std::tie(found, length) = findHidden(text, done, hidden_)) {
    shown.append(text.substr(done, found - done));
    shown.append(hiddenMark);
    done = found + length;
    replaced = true;
  }
  const std::size_t keep = heldStart(text, done, hidden_);
  held_.assign(text.substr(keep));
  if (!replaced) {
    // The common case: nothing to hide, the text leaves as it came, uncopied.
    if (keep > 0) inner_.Write(text.substr(0, keep));
    return;
  }
  shown.append(text.substr(done, keep - done));
  inner_.Write(shown);
}

void HidingStream::Flush() {
  if (held_.empty()) return;
  const std::string rest = std::move(held_);
  held_.clear();
  inner_.Write(rest);
}

Output::Output(OutputStream& out, OutputStream& err) : gate_(std::make_unique<Gate>(out, err)) {}

Output::~Output() {
  try {
    Flush();
  } catch (const std::system_error&) {
    // The run's outcome is already decided; there is nowhere left to report this.
  }
}

void Output::Hide(std::string secret) const {
  if (secret.empty()) return;
  std::vector<std::string>& hidden = gate_->hidden;
  if (std::find(hidden.begin(), hidden.end(), secret) != hidden.end()) return;
  hidden.push_back(std::move(secret));
  std::stable_sort(hidden.begin(), hidden.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void Output::Courtesy(std::string_view text) const { writeIgnoringRefusal(gate_->out, text); }

void Output::Notice(std::string_view text) const { writeIgnoringRefusal(gate_->err, text); }

void Output::Flush() const {
  gate_->out.Flush();
  try {
    gate_->err.Flush();
  } catch (const std::system_error&) {
    // Standard error's refusals are ignored, as in Notice.
  }
}

}  // namespace cli
