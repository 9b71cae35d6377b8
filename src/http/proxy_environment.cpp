#include "http/proxy_environment.h"

#include <string_view>

#include "platform/environment.h"
#include "text/ascii_case.h"

namespace http {

namespace {

constexpr std::string_view defaultProxyPort = "1080";

// The first of the variables that is set and not empty.
std::string firstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (std::string value = platform::GetEnv(name); !value.empty()) return value;
  }
  return "";
}

bool excluded(const std::string& host, const std::string& noProxy) {
  const std::string lowerHost = text::ASCIILower(host);
  std::size_t start = 0;
  while (start <= noProxy.size()) {
    std::size_t end = noProxy.find_first_of(", ", start);
    if (end == std::string::npos) end = noProxy.size();
    std::string entry = text::ASCIILower(noProxy.substr(start, end - start));
    start = end + 1;
    if (entry == "*") return true;
    while (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    // In "a, b" the comma and the space each end an entry, which leaves an empty one between them.
    if (entry.empty()) continue;
    if (lowerHost == entry) return true;
    // The dot before the match keeps it to whole labels: example.com covers api.example.com, with
    // its dot at index 3, but not myexample.com.
    if (lowerHost.size() > entry.size() && lowerHost.ends_with(entry) &&
        lowerHost[lowerHost.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<ProxyAddress> ProxyFor(const url::URL& target) {
  const std::string noProxy = firstSet({"no_proxy", "NO_PROXY"});
  if (!noProxy.empty() && excluded(url::Hostname(target), noProxy)) return std::nullopt;
  std::string proxy = target.Scheme == "https" ? firstSet({"https_proxy", "HTTPS_PROXY"}) : firstSet({"http_proxy"});
  if (proxy.empty()) proxy = firstSet({"all_proxy", "ALL_PROXY"});
  if (proxy.empty()) return std::nullopt;
  if (proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
  url::URL parsed;
  try {
    parsed = url::ParseURL(proxy);
  } catch (const url::URLParseError&) {
    return std::nullopt;
  }
  if (parsed.Host.empty()) return std::nullopt;
  std::string port = url::Port(parsed);
  return ProxyAddress{url::Hostname(parsed), port.empty() ? std::string(defaultProxyPort) : port};
}

}  // namespace http
