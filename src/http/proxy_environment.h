#pragma once

#include <optional>
#include <string>

#include "url/url.h"

namespace http {

// The proxy the standard variables name for a request to target, read by the
// same rules as the transport library that uses them: "http_proxy" (lower
// case only) for http, "https_proxy" then "HTTPS_PROXY" for https, else
// "all_proxy" then "ALL_PROXY"; none when "no_proxy" (or "NO_PROXY") is "*"
// or lists the target's host or a domain above it (no address ranges). None
// when no proxy applies. Only for naming a proxy in an error text: the
// library decides on its own.
struct ProxyAddress {
  std::string Host;  // without the brackets of an IPv6 address
  std::string Port;  // 1080 when the variable names none
};
std::optional<ProxyAddress> ProxyFor(const url::URL& target);

}  // namespace http
