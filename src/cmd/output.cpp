#include "cmd/output.h"

#include "platform/files.h"
#include "url/url.h"

namespace cmd {

namespace {

// Hands the writer's text on to a stream.
class StreamSink : public json::Sink {
public:
  explicit StreamSink(cli::OutputStream& stream) : stream_(stream) {}
  void append(std::string_view text) override { stream_.Write(text); }

private:
  cli::OutputStream& stream_;
};

}  // namespace

void DescriptorStream::Write(std::string_view text) { platform::WriteAll(fd_, text, name_); }

void printJSON(const cli::Output& output, const std::function<void(json::Writer&)>& writeDocument) {
  StreamSink stream(output.Out());
  json::BufferedSink sink(stream);
  json::Writer writer(sink, json::Layout::Indented);
  writeDocument(writer);
  sink.append("\n");
  sink.flush();
}

void dryRun(const cli::Output& output, std::string_view method, std::string_view url,
            const std::function<void(json::Writer&)>& writeBody) {
  printJSON(output, [&](json::Writer& w) {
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
    w.string(url::RedactPassword(url));  // shown, not sent: a password in it stays hidden
    w.endObject();
    w.endObject();
  });
}

void printProgress(const cli::Output& output, std::string_view line) {
  std::string text(line);
  text += '\n';
  output.Notice(text);
}

void printResult(const cli::Output& output, std::string_view line) {
  std::string text(line);
  text += '\n';
  output.Result(text);
}

void printResultURL(const cli::Output& output, const oxlen::ServiceText& url) { printResult(output, url.ForURL()); }

}  // namespace cmd
