#include "cli/output.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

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

// Pieces larger than this leave in writes of their own; smaller ones are
// gathered, so that a line with a hidden text in it still leaves in one write.
constexpr std::size_t bufferSize = 64 * 1024;

// The text that was kept back followed by the text of a write, read as one
// without joining them.
class Joined {
 public:
  Joined(std::string_view first, std::string_view second) : first_(first), second_(second) {}
  std::size_t size() const { return first_.size() + second_.size(); }
  unsigned char operator[](std::size_t i) const {
    return static_cast<unsigned char>(i < first_.size() ? first_[i] : second_[i - first_.size()]);
  }
  // The parts of [from, to) in first and second.
  std::pair<std::string_view, std::string_view> range(std::size_t from, std::size_t to) const {
    const std::size_t split = first_.size();
    const std::string_view a = from < split ? first_.substr(from, std::min(to, split) - from) : std::string_view();
    const std::string_view b =
        to > split ? second_.substr(std::max(from, split) - split, to - std::max(from, split)) : std::string_view();
    return {a, b};
  }
  // Just after the last line feed, 0 when there is none.
  std::size_t afterLastLineFeed() const {
    if (const std::size_t at = second_.rfind('\n'); at != std::string_view::npos) return first_.size() + at + 1;
    if (const std::size_t at = first_.rfind('\n'); at != std::string_view::npos) return at + 1;
    return 0;
  }

 private:
  std::string_view first_;
  std::string_view second_;
};

struct Found {
  std::size_t Start;
  std::size_t End;
};

}  // namespace

void HidingStream::Write(std::string_view text) {
  if (hidden_.Empty() && held_.empty()) {
    inner_.Write(text);
    return;
  }
  pass(text, false);
}

void HidingStream::Flush() {
  if (held_.empty()) return;
  pass({}, true);
}

void HidingStream::Drop() noexcept {
  held_.clear();
  buffer_.clear();
}

void HidingStream::pass(std::string_view text, bool final) {
  const Joined joined(held_, text);
  const std::size_t size = joined.size();
  // Only what follows the last line feed may wait for the next write.
  const std::size_t mayHoldFrom = final ? size : joined.afterLastLineFeed();
  std::size_t done = 0;  // everything before has been emitted
  auto emitRange = [&](std::size_t from, std::size_t to) {
    const auto [a, b] = joined.range(from, to);
    emit(a);
    emit(b);
  };
  try {
    text::PatternAutomaton::State state = text::PatternAutomaton::Start;
    std::optional<Found> found;  // the leftmost, longest match not yet hidden
    std::size_t i = 0;
    // A found match is hidden once no longer one can begin at or before it;
    // the search then starts again after it, over fewer bytes than the
    // longest hidden text.
    auto hideFound = [&] {
      emitRange(done, found->Start);
      emit(hiddenMark);
      done = i = found->End;
      found.reset();
      state = text::PatternAutomaton::Start;
    };
    for (;;) {
      while (i < size) {
        state = hidden_.Next(state, joined[i]);
        ++i;
        if (const std::size_t length = hidden_.MatchLength(state); length > 0) {
          const std::size_t start = i - length;
          if (!found || start < found->Start || (start == found->Start && i > found->End)) found = Found{start, i};
        }
        if (found && i - hidden_.Depth(state) > found->Start) hideFound();
      }
      if (found && found->Start < mayHoldFrom) {
        hideFound();
        continue;
      }
      break;
    }
    std::size_t hold = std::max(mayHoldFrom, size - hidden_.Depth(state));
    if (found) hold = std::min(hold, found->Start);
    hold = std::max(hold, done);
    emitRange(done, hold);
    emitBuffered();
    const auto [a, b] = joined.range(hold, size);
    std::string rest;
    rest.reserve(a.size() + b.size());
    rest.append(a).append(b);
    held_ = std::move(rest);
  } catch (...) {
    // Written in part, or not at all: nothing of it may come later out of order.
    Drop();
    throw;
  }
}

void HidingStream::emit(std::string_view piece) {
  if (buffer_.size() + piece.size() > bufferSize) emitBuffered();
  if (piece.size() >= bufferSize) {
    inner_.Write(piece);  // large and free of hidden text: it leaves uncopied
    return;
  }
  buffer_.append(piece);
}

void HidingStream::emitBuffered() {
  if (buffer_.empty()) return;
  inner_.Write(buffer_);
  buffer_.clear();
}

Output::Output(OutputStream& out, OutputStream& err) : gate_(std::make_unique<Gate>(out, err)) {}

Output::~Output() {
  try {
    Flush();
  } catch (...) {
    // The run's outcome is already decided; there is nowhere left to report this.
  }
}

void Output::Hide(std::string secret) const { gate_->Hidden.Add(secret); }

void Output::Courtesy(std::string_view text) const { writeIgnoringRefusal(gate_->Out, text); }

void Output::Notice(std::string_view text) const { writeIgnoringRefusal(gate_->Err, text); }

void Output::Urgent(std::string_view text) const noexcept {
  gate_->Out.Drop();
  gate_->Err.Drop();
  gate_->Err.WriteUrgently(text);
}

void Output::Flush() const {
  gate_->Out.Flush();
  try {
    gate_->Err.Flush();
  } catch (const std::system_error&) {
    // Standard error's refusals are ignored, as in Notice.
  }
}

}  // namespace cli
