#include "http/connect_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace http {
namespace {

struct Case {
  std::string URL;
  std::optional<ProxyAddress> Proxy;
  std::optional<long> TriedPort;
  std::string Address;
};

// Which address a refused connect names, over the ports libcurl reports: the
// one it tried, none tried (0 up to 7.x, -1 from 8.x), or no answer at all.
TEST(ConnectAddress, NamesTheProxyWhenItsPortOrNoneWasTried) {
  const ProxyAddress proxy{"127.0.0.1", "1"};
  const Case cases[] = {
      {"http://service:8080/v1", std::nullopt, 8080, "service port 8080"},
      {"http://service/v1", std::nullopt, 0, "service port 80"},
      {"https://service/v1", std::nullopt, -1, "service port 443"},
      {"http://[::1]:9/v1", std::nullopt, std::nullopt, "::1 port 9"},
      {"http://service:8080/v1", proxy, 0, "proxy 127.0.0.1 port 1"},
      {"http://service:8080/v1", proxy, -1, "proxy 127.0.0.1 port 1"},
      {"http://service:8080/v1", proxy, std::nullopt, "proxy 127.0.0.1 port 1"},
      {"http://service:8080/v1", proxy, 1, "proxy 127.0.0.1 port 1"},
      // libcurl went to the service itself, past the proxy.
      {"http://service:8080/v1", proxy, 8080, "service port 8080"},
  };
  for (const Case& c : cases) {
    const std::string tried = c.TriedPort ? std::to_string(*c.TriedPort) : "unknown";
    EXPECT_EQ(ConnectAddress(url::ParseURL(c.URL), c.Proxy, c.TriedPort), c.Address)
        << c.URL << " tried " << tried << (c.Proxy ? " with a proxy" : "");
  }
}

}  // namespace
}  // namespace http
