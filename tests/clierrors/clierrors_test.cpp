#include "clierrors/clierrors.h"

#include <gtest/gtest.h>

namespace {

TEST(Envelope, MissingKeyErrorReadsExactly) {
  auto err = clierrors::Auth("api_key_missing", "API key not configured",
                             "pass --api-key, set OXLEN_API_KEY, or run: oxlen key set <api-key>");
  EXPECT_EQ(
      clierrors::Envelope(err),
      R"({"ok":false,"error":{"type":"authentication","subtype":"api_key_missing","message":"API key not configured","hint":"pass --api-key, set OXLEN_API_KEY, or run: oxlen key set \u003capi-key\u003e"}})"
      "\n");
  EXPECT_EQ(err.Exit, 3);
  EXPECT_STREQ(err.what(), "API key not configured");
}

TEST(Envelope, OptionalMembersOnlyWhenSet) {
  EXPECT_EQ(
      clierrors::Envelope(clierrors::TaskFailed("t1", "boom\n\"x\"")),
      R"({"ok":false,"error":{"type":"api","subtype":"task_failed","message":"video task t1 failed: boom\n\"x\""}})"
      "\n");
  EXPECT_EQ(
      clierrors::Envelope(clierrors::Validation("invalid_mode", "unsupported video mode \"x\"", "--mode",
                                                "use --mode keyframes or omit --mode")),
      R"({"ok":false,"error":{"type":"validation","subtype":"invalid_mode","message":"unsupported video mode \"x\"","hint":"use --mode keyframes or omit --mode","param":"--mode"}})"
      "\n");
}

TEST(API, StatusTable) {
  struct Row {
    int Status;
    const char* Type;
    const char* Subtype;
    int Exit;
    const char* Hint;
  };
  const Row rows[] = {
      {400, "validation", "bad_request", 2, "check command flags or run: oxlen schema <command>"},
      {401, "authentication", "api_key_invalid", 3, "check OXLEN_API_KEY or run: oxlen key set <api-key>"},
      {403, "authentication", "api_key_invalid", 3, "check OXLEN_API_KEY or run: oxlen key set <api-key>"},
      {404, "api", "not_found", 5, "check the task or video id"},
      {429, "api", "rate_limited", 7, "wait and retry later"},
      {503, "api", "service_busy", 5, "retry later"},
      {500, "api", "upstream_error", 5, "retry later or inspect the Oxlen API response"},
      {502, "api", "upstream_error", 5, "retry later or inspect the Oxlen API response"},
      {418, "api", "upstream_error", 5, "retry later or inspect the Oxlen API response"},
  };
  for (const auto& row : rows) {
    auto err = clierrors::API(row.Status, "m");
    EXPECT_EQ(err.Type, row.Type) << row.Status;
    EXPECT_EQ(err.Subtype, row.Subtype) << row.Status;
    EXPECT_EQ(err.Exit, row.Exit) << row.Status;
    EXPECT_EQ(err.Hint, row.Hint) << row.Status;
    EXPECT_EQ(err.Code, row.Status);
  }
  EXPECT_EQ(
      clierrors::Envelope(clierrors::API(429, "Oxlen API HTTP 429")),
      R"({"ok":false,"error":{"type":"api","subtype":"rate_limited","message":"Oxlen API HTTP 429","hint":"wait and retry later","code":429}})"
      "\n");
}

TEST(Builders, WrapCauseTexts) {
  auto net = clierrors::Network("Post \"http://x/v1\": connection refused");
  EXPECT_EQ(net.Message, "network error: Post \"http://x/v1\": connection refused");
  EXPECT_EQ(net.Hint, "check network connectivity and retry");
  EXPECT_EQ(net.Exit, 4);
  auto file = clierrors::FileIO("api key is empty");
  EXPECT_EQ(file.Message, "file error: api key is empty");
  EXPECT_EQ(file.Exit, 8);
  auto timeout = clierrors::Timeout("abc");
  EXPECT_EQ(timeout.Message, "video task abc timed out waiting for result");
  EXPECT_EQ(timeout.Hint, "check later with: oxlen video status abc");
  EXPECT_EQ(timeout.Type + "/" + timeout.Subtype, "network/timeout");
}

}  // namespace
