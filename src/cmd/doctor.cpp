#include "cmd/doctor.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "clierrors/clierrors.h"
#include "cmd/output.h"
#include "cmd/root.h"
#include "cmd/service.h"
#include "config/config.h"
#include "http/transport.h"
#include "platform/deadline.h"
#include "url/url.h"

namespace cmd {

namespace {

constexpr std::chrono::seconds probeDeadline{10};

struct KeyCheck {
  config::KeySource source = config::KeySource::None;
  bool configured = false;
};

KeyCheck checkAPIKey(const cli::Output& output) {
  try {
    config::KeyResult key = resolveKey(output);
    if (!key.Key.empty()) return {key.Source, true};
  } catch (const clierrors::CLIError&) {
    // An unreadable store reads as no key; the report is the place to see that.
  }
  return {};
}

void writeReport(json::Writer& w, const KeyCheck& key, const std::string& baseURL, const EndpointCheck& endpoint) {
  w.beginObject();
  w.key("checks");
  w.beginArray();

  w.beginObject();
  w.key("name");
  w.string("api_key");
  w.key("source");
  w.string(config::KeySourceName(key.source));
  w.key("status");
  w.string(key.configured ? "configured" : "missing");
  w.endObject();

  w.beginObject();
  w.key("name");
  w.string("base_url");
  w.key("status");
  w.string("configured");
  w.key("value");
  w.string(url::RedactPassword(baseURL));  // the report is for sharing: no password in it
  w.endObject();

  w.beginObject();
  if (endpoint.code) {
    w.key("code");
    w.integer(*endpoint.code);
  } else {
    w.key("message");
    w.string(endpoint.message);
  }
  w.key("name");
  w.string("endpoint");
  w.key("status");
  w.string(endpoint.status);
  w.endObject();

  w.endArray();
  w.key("ok");
  w.boolean(true);
  w.endObject();
}

}  // namespace

// A plain GET of the base URL as given: none of the service client's headers,
// so the key never leaves, and any reply at all counts as reachable.
EndpointCheck probeEndpoint(const std::string& baseURL, const platform::Deadline& deadline,
                            http::Transport* transport) {
  http::Request request;
  request.method = "GET";
  request.url = baseURL;
  request.deadline = &deadline;
  request.readBody = false;
  try {
    url::ParseURL(request.url);
  } catch (const url::URLParseError& error) {
    return {"fail", std::nullopt, error.what()};
  }
  try {
    // Made here, so that a transport that cannot start is a failed check too.
    std::unique_ptr<http::Transport> own = transport != nullptr ? nullptr : http::NewTransport();
    http::Response response = (transport != nullptr ? *transport : *own).send(request);
    return {"pass", response.status, ""};
  } catch (const std::exception& error) {
    return {"fail", std::nullopt, error.what()};
  }
}

std::unique_ptr<cli::Command> newDoctorCmd() {
  auto doctor = std::make_unique<cli::Command>("doctor", "Check Oxlen CLI configuration and connectivity");
  auto offline = std::make_shared<bool>(false);
  doctor->LocalOptions().Switch(offline.get(), "offline", false, "Skip network checks");
  doctor->Run = [offline](const cli::Invocation& invocation) { runDoctor(*offline, invocation.output); };
  return doctor;
}

void runDoctor(bool offline, const cli::Output& output) {
  KeyCheck key = checkAPIKey(output);
  std::string baseURL = resolveBaseURL();
  EndpointCheck endpoint{"skip", std::nullopt, "offline mode"};
  if (!offline) {
    platform::Deadline deadline(probeDeadline);
    endpoint = probeEndpoint(baseURL, deadline);
  }
  printJSON(output, [&](json::Writer& w) { writeReport(w, key, baseURL, endpoint); });
}

}  // namespace cmd
