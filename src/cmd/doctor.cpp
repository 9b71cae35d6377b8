#include "cmd/doctor.h"

#include <chrono>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "clierrors/clierrors.h"
#include "cmd/output.h"
#include "cmd/service.h"
#include "config/config.h"
#include "http/transport.h"
#include "platform/deadline.h"
#include "url/url.h"

namespace cmd {

namespace {

constexpr std::chrono::seconds probeDeadline{10};

struct KeyCheck {
  config::KeySource Source = config::KeySource::None;
  bool Configured = false;
};

KeyCheck checkAPIKey(const Session& session) {
  try {
    config::KeyResult key = ResolveKey(session);
    if (!key.Key.empty()) return {key.Source, true};
  } catch (const clierrors::CLIError&) {
    // An unreadable store reads as no key; the report is the place to see that.
  }
  return {};
}

void writeReport(json::Writer& w, const KeyCheck& key, const std::string& baseURL, const EndpointCheck& endpoint) {
  w.BeginObject();
  w.Key("checks");
  w.BeginArray();

  w.BeginObject();
  w.Member("name", "api_key");
  w.Member("source", config::KeySourceName(key.Source));
  w.Member("status", key.Configured ? "configured" : "missing");
  w.EndObject();

  w.BeginObject();
  w.Member("name", "base_url");
  w.Member("status", "configured");
  w.Member("value", url::RedactPassword(baseURL));  // the report is for sharing: no password in it
  w.EndObject();

  w.BeginObject();
  if (endpoint.Code) {
    w.Member("code", *endpoint.Code);
  } else {
    w.Member("message", endpoint.Message);
  }
  w.Member("name", "endpoint");
  w.Member("status", endpoint.Status);
  w.EndObject();

  w.EndArray();
  w.Member("ok", true);
  w.EndObject();
}

}  // namespace

// A plain GET of the base URL as given: none of the service client's headers,
// so the key never leaves, and any reply at all counts as reachable.
EndpointCheck ProbeEndpoint(const std::string& baseURL, const platform::Deadline& deadline,
                            http::Transport* transport) {
  http::Request request;
  request.Method = "GET";
  request.URL = baseURL;
  request.Deadline = &deadline;
  request.ReadBody = false;
  try {
    url::ParseURL(request.URL);
  } catch (const url::URLParseError& error) {
    return {"fail", std::nullopt, error.what()};
  }
  try {
    // Made here, so that a transport that cannot start is a failed check too.
    std::unique_ptr<http::Transport> own = transport != nullptr ? nullptr : http::NewTransport();
    http::Response response = (transport != nullptr ? *transport : *own).Send(request);
    return {"pass", response.Status, ""};
  } catch (const std::bad_alloc&) {
    throw;  // no fact about the endpoint
  } catch (const std::exception& error) {
    return {"fail", std::nullopt, error.what()};
  }
}

std::unique_ptr<cli::Command> NewDoctorCmd(const Session& session) {
  auto doctor = std::make_unique<cli::Command>("doctor", "Check Oxlen CLI configuration and connectivity");
  auto offline = std::make_shared<bool>(false);
  doctor->LocalOptions().Switch(offline.get(), "offline", false, "Skip network checks");
  doctor->Run = [&session, offline](const cli::Invocation&) { RunDoctor(session, *offline); };
  return doctor;
}

void RunDoctor(const Session& session, bool offline) {
  KeyCheck key = checkAPIKey(session);
  std::string baseURL = ResolveBaseURL(session);
  EndpointCheck endpoint{"skip", std::nullopt, "offline mode"};
  if (!offline) {
    const platform::Deadline deadline(probeDeadline, session.Clock);
    endpoint = ProbeEndpoint(baseURL, deadline);
  }
  PrintJSON(session.Output, [&](json::Writer& w) { writeReport(w, key, baseURL, endpoint); });
}

}  // namespace cmd
