#include "clierrors/clierrors.h"

namespace clierrors {

CLIError Validation(std::string subtype, std::string message, std::string param, std::string hint) {
  return CLIError({.Type = "validation",
                   .Subtype = std::move(subtype),
                   .Message = std::move(message),
                   .Hint = std::move(hint),
                   .Param = std::move(param),
                   .Exit = ExitValidation});
}

CLIError Auth(std::string subtype, std::string message, std::string hint) {
  return CLIError({.Type = "authentication",
                   .Subtype = std::move(subtype),
                   .Message = std::move(message),
                   .Hint = std::move(hint),
                   .Exit = ExitAuth});
}

CLIError Network(const std::string& causeText) {
  return CLIError({.Type = "network",
                   .Subtype = "transport",
                   .Message = "network error: " + causeText,
                   .Hint = "check network connectivity and retry",
                   .Exit = ExitNetwork});
}

CLIError API(std::int64_t status, std::string message) {
  struct Row {
    const char* Type;
    const char* Subtype;
    int Exit;
    const char* Hint;
  };
  Row row{"api", "upstream_error", ExitAPI, "retry later or inspect the Oxlen API response"};
  switch (status) {
    case 400:
      row = {"validation", "bad_request", ExitValidation, "check command flags or run: oxlen schema <command>"};
      break;
    case 401:
    case 403:
      row = {"authentication", "api_key_invalid", ExitAuth, "check OXLEN_API_KEY or run: oxlen key set <api-key>"};
      break;
    case 404:
      row = {"api", "not_found", ExitAPI, "check the task or video id"};
      break;
    case 429:
      row = {"api", "rate_limited", ExitRateLimited, "wait and retry later"};
      break;
    case 503:
      row = {"api", "service_busy", ExitAPI, "retry later"};
      break;
    default:
      break;
  }
  return CLIError({.Type = row.Type,
                   .Subtype = row.Subtype,
                   .Message = std::move(message),
                   .Hint = row.Hint,
                   .Code = status,
                   .Exit = row.Exit});
}

CLIError FileIO(const std::string& causeText) {
  return CLIError({.Type = "file_io",
                   .Subtype = "local_file",
                   .Message = "file error: " + causeText,
                   .Hint = "check the path and file permissions",
                   .Exit = ExitFileIO});
}

CLIError TaskFailed(const std::string& taskID, const std::string& reason) {
  return CLIError({.Type = "api",
                   .Subtype = "task_failed",
                   .Message = "video task " + taskID + " failed: " + reason,
                   .Exit = ExitAPI});
}

CLIError Timeout(const std::string& taskID) {
  return CLIError({.Type = "network",
                   .Subtype = "timeout",
                   .Message = "video task " + taskID + " timed out waiting for result",
                   .Hint = "check later with: oxlen video status " + taskID,
                   .Exit = ExitNetwork});
}

std::string Envelope(const CLIError& err) {
  json::StringSink sink;
  WriteEnvelope(err, sink);
  return sink.Take();
}

void WriteEnvelope(const CLIError& err, json::Sink& sink) {
  json::Writer w(sink, json::Layout::Compact);
  w.BeginObject();
  w.Member("ok", false);
  w.Key("error");
  w.BeginObject();
  w.Member("type", err.Type);
  w.Member("subtype", err.Subtype);
  w.Member("message", err.Message);
  if (!err.Hint.empty()) {
    w.Member("hint", err.Hint);
  }
  if (!err.Param.empty()) {
    w.Member("param", err.Param);
  }
  if (err.Code != 0) {
    w.Member("code", err.Code);
  }
  w.EndObject();
  w.EndObject();
  sink.Append("\n");
}

}  // namespace clierrors
