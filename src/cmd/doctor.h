#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/command.h"
#include "cmd/session.h"
#include "http/transport.h"
#include "platform/deadline.h"

namespace cmd {

std::unique_ptr<cli::Command> NewDoctorCmd(const Session& session);

// Reports the API key, the base URL and (unless offline) whether the base
// URL answers within ten seconds of the session's clock, as JSON on standard
// output.
void RunDoctor(const Session& session, bool offline);

// The endpoint check's outcome: a status code when any reply came, else a message.
struct EndpointCheck {
  std::string Status;  // "pass", "fail" or "skip"
  std::optional<int> Code;
  std::string Message;
};

// A plain GET of baseURL as given, under deadline, through transport (the
// build's own, http::NewTransport, when null).
EndpointCheck ProbeEndpoint(const std::string& baseURL, const platform::Deadline& deadline,
                            http::Transport* transport = nullptr);

}  // namespace cmd
