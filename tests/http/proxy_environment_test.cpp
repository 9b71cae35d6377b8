#include "http/proxy_environment.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace http {
namespace {

struct Case {
  std::string Target;
  std::map<std::string, std::string> Env;
  std::optional<std::string> Proxy;  // "host port"
  bool NamesDifferInCase = false;    // only where names of variables do (not on Windows)
};

bool environmentNamesDifferInCase() {
  ScopedEnv lower{"oxlen_case_probe", "1"};
  return !platform::LookupEnv("OXLEN_CASE_PROBE");
}

// Which proxy the environment names for a URL: the name an error gives a
// proxy that cannot be reached.
TEST(ProxyEnvironment, NamesTheProxyTheVariablesChooseForTheURL) {
  const Case cases[] = {
      {"http://h/", {}, std::nullopt},
      {"http://h/", {{"http_proxy", "http://p:3128"}}, "p 3128"},
      {"http://h/", {{"http_proxy", "p"}}, "p 1080"},
      // Upper case is not read for http.
      {"http://h/", {{"HTTP_PROXY", "http://p:3128"}}, std::nullopt, true},
      {"https://h/", {{"HTTPS_PROXY", "http://[::1]:8080"}}, "::1 8080"},
      {"https://h/", {{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:2"}}, "a 1", true},
      {"https://h/", {{"http_proxy", "http://p:1"}}, std::nullopt},
      {"https://h/", {{"ALL_PROXY", "http://all:9"}}, "all 9"},
      {"http://api.example.com/", {{"http_proxy", "http://p:1"}, {"no_proxy", ".example.com"}}, std::nullopt},
      {"http://api.example.com/", {{"http_proxy", "http://p:1"}, {"NO_PROXY", "other, example.com"}}, std::nullopt},
      {"http://api.example.com/", {{"http_proxy", "http://p:1"}, {"no_proxy", "*"}}, std::nullopt},
      {"http://badexample.com/", {{"http_proxy", "http://p:1"}, {"no_proxy", "example.com"}}, "p 1"},
  };
  const bool namesDifferInCase = environmentNamesDifferInCase();
  for (const Case& c : cases) {
    if (c.NamesDifferInCase && !namesDifferInCase) continue;
    SCOPED_TRACE(c.Target);
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      env.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }
    for (const auto& [name, value] : c.Env) env.push_back(std::make_unique<ScopedEnv>(name, value));
    const std::optional<ProxyAddress> found = ProxyFor(url::ParseURL(c.Target));
    EXPECT_EQ(found ? std::optional<std::string>(found->Host + " " + found->Port) : std::nullopt, c.Proxy);
    // Put back in reverse, so that a variable set twice ends as it began.
    while (!env.empty()) env.pop_back();
  }
}

}  // namespace
}  // namespace http
