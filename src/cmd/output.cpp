#include "cmd/output.h"

#include <cerrno>

#include "platform/files.h"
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

// Gathers the pieces of one line: a short line leaves in a single write, a
// long one in pieces of bounded size, never built whole.
class LineWriter {
 public:
  explicit LineWriter(std::function<void(std::string_view)> write) : write_(std::move(write)) {}
  void Append(std::string_view piece) {
    line_.append(piece);
    if (line_.size() >= oxlen::ServiceText::PieceSize) {
      write_(line_);
      line_.clear();
    }
  }
  void End() {
    line_ += '\n';
    write_(line_);
  }

 private:
  std::function<void(std::string_view)> write_;
  std::string line_;
};

}  // namespace

void DescriptorStream::Write(std::string_view text) {
  if (closedAtStart_) throw platform::SystemError(EBADF, "write " + name_);
  stream_.Write(text);
}

void DescriptorStream::WriteUrgently(std::string_view text) noexcept {
  if (!closedAtStart_) platform::WriteUrgently(fd_, text);
}

void PrintJSON(const cli::Output& output, const std::function<void(json::Writer&)>& writeDocument) {
  // Each object refers to the one declared before it, so this order must stay.
  StreamSink stream(output.Out());
  json::BufferedSink sink(stream);
  json::Writer writer(sink, json::Layout::Indented);
  writeDocument(writer);
  sink.Append("\n");
  // Sends what the buffer still holds, the final newline included.
  sink.Flush();
}

void DryRun(const cli::Output& output, const catalog::Endpoint& endpoint, const std::string& baseURL,
            const std::function<void(json::Writer&)>& writeBody) {
  PrintJSON(output, [&](json::Writer& w) {
    w.BeginObject();
    w.Member("dry_run", true);
    w.Member("ok", true);
    w.Key("request");
    w.BeginObject();
    w.Key("body");
    writeBody(w);
    w.Member("method", endpoint.Method);
    // Shown, not sent: a password in it stays hidden.
    w.Member("url", url::RedactPassword(baseURL + std::string(endpoint.Path)));
    w.EndObject();
    w.EndObject();
  });
}

void PrintProgress(const cli::Output& output, std::string_view line) {
  // Joined first, because separate writes could let another process's text fall between line and
  // newline.
  std::string text(line);
  text += '\n';
  output.Notice(text);
}

void PrintProgress(const cli::Output& output, std::string_view prefix, const oxlen::ServiceText& text) {
  LineWriter line([&](std::string_view piece) { output.Notice(piece); });
  line.Append(prefix);
  text.ForLine([&](std::string_view piece) { line.Append(piece); });
  line.End();
}

void PrintResult(const cli::Output& output, std::string_view line) {
  std::string text(line);
  text += '\n';
  output.Result(text);
}

void PrintResultURL(const cli::Output& output, const oxlen::ServiceText& url) {
  LineWriter line([&](std::string_view piece) { output.Result(piece); });
  url.ForURL([&](std::string_view piece) { line.Append(piece); });
  line.End();
}

}  // namespace cmd
