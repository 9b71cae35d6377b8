#pragma once

#include <chrono>

#include "http/transport.h"

namespace http {

// What every backend checks before anything is sent: a URL that parses, with
// scheme http or https and a host, and header names and values that cannot
// smuggle in headers of their own. Throws TransportError (InvalidRequest or
// UnsupportedScheme).
void CheckRequest(const Request& request);

// The time one exchange may take: the smaller of its own limit and what the
// deadline leaves.
struct ExchangeLimit {
  std::chrono::milliseconds Span{0};  // zero: no limit at all
  bool DeadlineBinds = false;         // the deadline, not the time limit, sets span
};

// Throws TransportError (DeadlineExceeded) when the deadline has passed already.
ExchangeLimit LimitOf(const Request& request);

}  // namespace http
