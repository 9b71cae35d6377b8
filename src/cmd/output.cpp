#include "cmd/output.h"

#include <system_error>

#include "platform/files.h"

namespace cmd {

namespace {

constexpr int stdoutFd = 1;
constexpr int stderrFd = 2;

}  // namespace

void printJSON(const std::function<void(json::Writer&)>& writeDocument) {
  json::FdSink sink(stdoutFd, "standard output");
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
  try {
    platform::WriteAll(stderrFd, text, "standard error");
  } catch (const std::system_error&) {
    // Progress is a courtesy: losing it must not fail the command.
  }
}

void printResult(std::string_view line) {
  std::string text(line);
  text += '\n';
  platform::WriteAll(stdoutFd, text, "standard output");
}

}  // namespace cmd
