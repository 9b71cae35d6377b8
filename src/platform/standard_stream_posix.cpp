#include "platform/files.h"
#include "platform/standard_stream.h"

namespace platform {

struct StandardStream::State {
  int fd;
  std::string name;
};

StandardStream::StandardStream(int fd, std::string name)
    : state_(std::make_unique<State>(State{fd, std::move(name)})) {}

StandardStream::~StandardStream() = default;

void StandardStream::Write(std::string_view text) { WriteAll(state_->fd, text, state_->name); }

}  // namespace platform
