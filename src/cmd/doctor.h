#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/command.h"
#include "http/transport.h"
#include "platform/deadline.h"

namespace cmd {

std::unique_ptr<cli::Command> NewDoctorCmd();

// Reports the API key, the base URL and (unless offline) whether the base
// URL answers, as JSON on standard output.
void RunDoctor(bool offline, const cli::Output& output);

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
