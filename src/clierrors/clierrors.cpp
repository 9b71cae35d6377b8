#include "clierrors/clierrors.h"

namespace clierrors {

CLIError::CLIError(std::string type, std::string subtype, std::string message, std::string hint, std::string param,
                   std::int64_t code, int exit)
    : Type(std::move(type)),
      Subtype(std::move(subtype)),
      Message(std::move(message)),
      Hint(std::move(hint)),
      Param(std::move(param)),
      Code(code),
      Exit(exit) {}

CLIError New(std::string type, std::string subtype, std::string message, std::string hint, int exit) {
  return CLIError(std::move(type), std::move(subtype), std::move(message), std::move(hint), "", 0, exit);
}

CLIError Validation(std::string subtype, std::string message, std::string param, std::string hint) {
  return CLIError("validation", std::move(subtype), std::move(message), std::move(hint), std::move(param), 0,
                  ExitValidation);
}

CLIError Auth(std::string subtype, std::string message, std::string hint) {
  return CLIError("authentication", std::move(subtype), std::move(message), std::move(hint), "", 0, ExitAuth);
}

CLIError Network(const std::string& causeText) {
  return CLIError("network", "transport", "network error: " + causeText, "check network connectivity and retry", "", 0,
                  ExitNetwork);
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
  return CLIError(row.Type, row.Subtype, std::move(message), row.Hint, "", status, row.Exit);
}

CLIError FileIO(const std::string& causeText) {
  return CLIError("file_io", "local_file", "file error: " + causeText, "check the path and file permissions", "", 0,
                  ExitFileIO);
}

CLIError TaskFailed(const std::string& taskID, const std::string& reason) {
  return CLIError("api", "task_failed", "video task " + taskID + " failed: " + reason, "", "", 0, ExitAPI);
}

CLIError Timeout(const std::string& taskID) {
  return CLIError("network", "timeout", "video task " + taskID + " timed out waiting for result",
                  "check later with: oxlen video status " + taskID, "", 0, ExitNetwork);
}

std::string Envelope(const CLIError& err) {
  json::StringSink sink;
  WriteEnvelope(err, sink);
  return sink.Take();
}

void WriteEnvelope(const CLIError& err, json::Sink& sink) {
  json::Writer w(sink, json::Layout::Compact);
  w.BeginObject();
  w.Key("ok");
  w.Boolean(false);
  w.Key("error");
  w.BeginObject();
  w.Key("type");
  w.String(err.Type);
  w.Key("subtype");
  w.String(err.Subtype);
  w.Key("message");
  w.String(err.Message);
  if (!err.Hint.empty()) {
    w.Key("hint");
    w.String(err.Hint);
  }
  if (!err.Param.empty()) {
    w.Key("param");
    w.String(err.Param);
  }
  if (err.Code != 0) {
    w.Key("code");
    w.Integer(err.Code);
  }
  w.EndObject();
  w.EndObject();
  sink.Append("\n");
}

}  // namespace clierrors
