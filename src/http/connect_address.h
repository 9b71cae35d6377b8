#pragma once

#include <optional>
#include <string>

#include "http/proxy_environment.h"
#include "url/url.h"

namespace http {

// What a failed connect tried to reach, as "<host> port <n>": the proxy in
// front of the URL when the port the library last tried is the proxy's or
// none at all (a refused proxy is not the service being down), else the
// URL's own host. triedPort is absent when the library cannot say; "none
// tried" is 0 in some releases of libcurl and -1 in others, so any port
// below 1 counts as none.
std::string ConnectAddress(const url::URL& last, const std::optional<ProxyAddress>& proxy,
                           std::optional<long> triedPort);

}  // namespace http
