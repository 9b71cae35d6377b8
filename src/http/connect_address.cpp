#include "http/connect_address.h"

namespace http {

std::string ConnectAddress(const url::URL& last, const std::optional<ProxyAddress>& proxy,
                           std::optional<long> triedPort) {
  if (proxy && (!triedPort || *triedPort < 1 || std::to_string(*triedPort) == proxy->Port)) {
    return "proxy " + proxy->Host + " port " + proxy->Port;
  }
  std::string port = url::Port(last);
  if (port.empty()) port = last.Scheme == "https" ? "443" : "80";
  return url::Hostname(last) + " port " + port;
}

}  // namespace http
