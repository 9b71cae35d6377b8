#include "cmd/output.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace cmd {

namespace {

constexpr int stdoutFd = 1;
constexpr int stderrFd = 2;

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void printJSON(const std::function<void(json::Writer&)>& writeDocument) {
  json::FdSink sink(stdoutFd);
  json::Writer writer(sink, json::Layout::Indented);
  writeDocument(writer);
  sink.append("\n");
  sink.flush();
}

void dryRun(std::string_view method, std::string_view url, const std::function<void(json::Writer&)>& writeBody) {
  printJSON([&](json::Writer& w) {
    w.beginObject();
    w.key("dry_run");
    w.boolean(true);
    w.key("ok");
    w.boolean(true);
    w.key("request");
    w.beginObject();
    w.key("body");
    writeBody(w);
    w.key("method");
    w.string(method);
    w.key("url");
    w.string(url);
    w.endObject();
    w.endObject();
  });
}

void printProgress(std::string_view line) {
  std::string text(line);
  text += '\n';
  (void)writeAll(stderrFd, text);
}

void printResult(std::string_view line) {
  std::string text(line);
  text += '\n';
  if (!writeAll(stdoutFd, text)) throw std::system_error(errno, std::generic_category(), "write standard output");
}

}  // namespace cmd
