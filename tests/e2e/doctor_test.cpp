// doctor through the built program: the report for each key and base-URL
// source, the endpoint probe against the fake service, and probe failures.
// Every outcome is a line of the report with exit code 0 and nothing on
// standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fake/service.h"
#include "support/command_line.h"
#include "support/run_binary.h"

namespace {

// The report with the given key check, base URL (as it reads inside a JSON
// string) and the members of the endpoint check before its "name".
std::string report(const std::string& source, const std::string& keyStatus, const std::string& jsonBaseURL,
                   const std::string& endpointLeadMember, const std::string& endpointStatus) {
  return "{\n"
         "  \"checks\": [\n"
         "    {\n"
         "      \"name\": \"api_key\",\n"
         "      \"source\": \"" +
         source +
         "\",\n"
         "      \"status\": \"" +
         keyStatus +
         "\"\n"
         "    },\n"
         "    {\n"
         "      \"name\": \"base_url\",\n"
         "      \"status\": \"configured\",\n"
         "      \"value\": \"" +
         jsonBaseURL +
         "\"\n"
         "    },\n"
         "    {\n"
         "      " +
         endpointLeadMember +
         ",\n"
         "      \"name\": \"endpoint\",\n"
         "      \"status\": \"" +
         endpointStatus +
         "\"\n"
         "    }\n"
         "  ],\n"
         "  \"ok\": true\n"
         "}\n";
}

std::string offlineReport(const std::string& source, const std::string& keyStatus, const std::string& jsonBaseURL) {
  return report(source, keyStatus, jsonBaseURL, R"("message": "offline mode")", "skip");
}

std::string passReport(const std::string& jsonBaseURL, int code) {
  return report("none", "missing", jsonBaseURL, "\"code\": " + std::to_string(code), "pass");
}

std::string failReport(const std::string& jsonBaseURL, const std::string& jsonMessage) {
  return report("none", "missing", jsonBaseURL, "\"message\": \"" + jsonMessage + "\"", "fail");
}

TEST(Doctor, OfflineWithNothingConfigured) {
  const support::RunResult r = support::Run({"doctor", "--offline"});
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out, R"({
  "checks": [
    {
      "name": "api_key",
      "source": "none",
      "status": "missing"
    },
    {
      "name": "base_url",
      "status": "configured",
      "value": "https://api.oxlen.ai"
    },
    {
      "message": "offline mode",
      "name": "endpoint",
      "status": "skip"
    }
  ],
  "ok": true
}
)");
}

TEST(Doctor, OfflineReportsEachKeyAndBaseURLSource) {
  support::TempDir config;
  const std::string savedDir = config.Path() + "/saved";
  config.Write("saved/config.yml", "api_key: \"saved-key\"\n", 0600);
  const std::string unreadableDir = config.Path() + "/unreadable";
  std::filesystem::create_directories(unreadableDir + "/config.yml");  // a directory where the file should be

  struct Case {
    std::vector<std::string> Args;
    support::Env Env;
    std::string Expected;
  };
  const std::vector<Case> cases = {
      {{"doctor", "--offline", "--api-key", "k"},
       {{"OXLEN_API_KEY", "e"}, {"OXLEN_CONFIG_DIR", savedDir}},
       offlineReport("flag", "configured", "https://api.oxlen.ai")},
      {{"doctor", "--offline"},
       {{"OXLEN_API_KEY", "e"}, {"OXLEN_CONFIG_DIR", savedDir}},
       offlineReport("env", "configured", "https://api.oxlen.ai")},
      {{"doctor", "--offline"},
       {{"OXLEN_CONFIG_DIR", savedDir}},
       offlineReport("saved", "configured", "https://api.oxlen.ai")},
      // A store that cannot be read is no key, not a failure.
      {{"doctor", "--offline"},
       {{"OXLEN_CONFIG_DIR", unreadableDir}},
       offlineReport("none", "missing", "https://api.oxlen.ai")},
      // Base URL: option, then environment, then default; kept exactly as given.
      {{"--base-url", "http://flag.test/", "doctor", "--offline"},
       {{"OXLEN_API_BASE_URL", "http://env.test"}},
       offlineReport("none", "missing", "http://flag.test/")},
      {{"--base-url=", "doctor", "--offline"},
       {{"OXLEN_API_BASE_URL", "http://env.test/a?b=1&c=<2>"}},
       offlineReport("none", "missing", R"(http://env.test/a?b=1\u0026c=\u003c2\u003e)")},
      // A password in the base URL is not shown; the user name is.
      {{"--base-url", "https://me:hunter2@env.test/p", "doctor", "--offline"},
       {},
       offlineReport("none", "missing", "https://me:***@env.test/p")},
      // Extra words are ignored.
      {{"doctor", "--offline", "extra"}, {}, offlineReport("none", "missing", "https://api.oxlen.ai")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(support::CommandLine(c.Args));
    const support::RunResult r = support::Run(c.Args, c.Env);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, c.Expected);
    EXPECT_EQ(r.Err, "");
  }
}

TEST(Doctor, AnyReplyPassesWithItsStatusCode) {
  fake::Service service;
  service.Script("GET", "/", {fake::Reply::JSON(404, R"({"error":"no such route"})")});
  service.Script("GET", "/broken/", {fake::Reply::JSON(500, R"({"error":"boom"})")});
  service.Script("GET", "/old", {fake::Reply::Redirect(302, "/new")});
  service.Script("GET", "/new", {fake::Reply{204}});

  struct Case {
    std::vector<std::string> Args;
    support::Env Env;
    std::string BaseURL;
    int Code;
  };
  const std::string base = service.BaseURL();
  const std::vector<Case> cases = {
      // --dry-run does not stop the probe.
      {{"--dry-run", "doctor"}, {{"OXLEN_API_BASE_URL", base}}, base, 404},
      // The trailing slash is kept in the report and in the request.
      {{"doctor", "--base-url", base + "/broken/"}, {}, base + "/broken/", 500},
      // Redirects are followed.
      {{"doctor", "--base-url", base + "/old"}, {}, base + "/old", 204},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(support::CommandLine(c.Args));
    const support::RunResult r = support::Run(c.Args, c.Env);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, passReport(c.BaseURL, c.Code));
    EXPECT_EQ(r.Err, "");
  }

  std::vector<std::string> targets;
  for (const fake::Request& request : service.Requests()) targets.push_back(request.Method + " " + request.Target);
  EXPECT_EQ(targets, (std::vector<std::string>{"GET /", "GET /broken/", "GET /old", "GET /new"}));
}

TEST(Doctor, ProbeCarriesNoneOfTheClientHeadersEvenWithAKey) {
  fake::Service service;
  service.Script("GET", "/", {fake::Reply{200, "hello"}});
  support::TempDir config;
  config.Write("config.yml", "api_key: \"saved-key\"\n", 0600);

  const support::RunResult r = support::Run(
      {"doctor", "--api-key", "flag-key"},
      {{"OXLEN_API_KEY", "env-key"}, {"OXLEN_API_BASE_URL", service.BaseURL()}, {"OXLEN_CONFIG_DIR", config.Path()}});
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(r.Out, report("flag", "configured", service.BaseURL(), "\"code\": 200", "pass"));
  EXPECT_EQ(r.Err, "");

  const std::vector<fake::Request> requests = service.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const fake::Request& probe = requests.front();
  EXPECT_EQ(probe.Method, "GET");
  EXPECT_EQ(probe.Target, "/");
  EXPECT_EQ(probe.BodyLength, 0u);
  for (const char* header : {"Authorization", "User-Agent", "X-Source", "Content-Type"}) {
    EXPECT_FALSE(probe.Header(header).has_value()) << header << ": " << probe.Header(header).value_or("");
  }
  for (const auto& [name, value] : probe.Headers) {
    EXPECT_EQ(value.find("-key"), std::string::npos) << name << ": " << value;
  }
}

TEST(Doctor, ProbeFailuresAreReportedAsText) {
  std::string refusedBase;
  {
    fake::Service closed;
    refusedBase = closed.BaseURL();
  }
  const std::string refusedPort = refusedBase.substr(refusedBase.rfind(':') + 1);

  struct Case {
    std::string BaseURL;
    std::string JSONBaseURL;
    std::string JSONMessage;
  };
  const std::vector<Case> cases = {
      {refusedBase, refusedBase,
       R"(Get \")" + refusedBase + R"(\": connect to 127.0.0.1 port )" + refusedPort + ": connection refused"},
      {"api.oxlen.test", "api.oxlen.test", R"(Get \"api.oxlen.test\": unsupported protocol scheme \"\")"},
      {"localhost:8080", "localhost:8080", R"(Get \"localhost:8080\": unsupported protocol scheme \"localhost\")"},
      {"http://127.0.0.1/a&b\x01", R"(http://127.0.0.1/a\u0026b\u0001)",
       R"(parse \"http://127.0.0.1/a\u0026b\\x01\": invalid control character in URL)"},
      {"http://bad host/", "http://bad host/", R"(parse \"http://bad host/\": invalid character \" \" in host name)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.BaseURL));
    const support::RunResult r = support::Run({"doctor", "--base-url", c.BaseURL});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, failReport(c.JSONBaseURL, c.JSONMessage));
    EXPECT_EQ(r.Err, "");
  }
}

}  // namespace
