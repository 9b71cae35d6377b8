#include "cmd/output.h"

#include "url/url.h"

namespace cmd {

namespace {

// Hands the writer's text on to a stream.
class StreamSink : public json::Sink {
 public:
  explicit StreamSink(cli::OutputStream& stream) : stream_(stream) {}
  void Append(std::string_view text) override { stream_.Write(text); }

 private:
  cli::OutputStream& stream_;
};

}  // namespace

void DescriptorStream::Write(std::string_view text) { stream_.Write(text); }

void PrintJSON(const cli::Output& output, const std::function<void(json::Writer&)>& writeDocument) {
  StreamSink stream(output.Out());
  json::BufferedSink sink(stream);
  json::Writer writer(sink, json::Layout::Indented);
  writeDocument(writer);
  sink.Append("\n");
  sink.Flush();
}

void DryRun(const cli::Output& output, std::string_view method, std::string_view url,
            const std::function<void(json::Writer&)>& writeBody) {
  PrintJSON(output, [&](json::Writer& w) {
    w.BeginObject();
    w.Key("dry_run");
    w.Boolean(true);
    w.Key("ok");
    w.Boolean(true);
    w.Key("request");
    w.BeginObject();
    w.Key("body");
    writeBody(w);
    w.Key("method");
    w.String(method);
    w.Key("url");
    w.String(url::RedactPassword(url));  // shown, not sent: a password in it stays hidden
    w.EndObject();
    w.EndObject();
  });
}

void PrintProgress(const cli::Output& output, std::string_view line) {
  std::string text(line);
  text += '\n';
  output.Notice(text);
}

void PrintResult(const cli::Output& output, std::string_view line) {
  std::string text(line);
  text += '\n';
  output.Result(text);
}

void PrintResultURL(const cli::Output& output, const oxlen::ServiceText& url) { PrintResult(output, url.ForURL()); }

}  // namespace cmd
