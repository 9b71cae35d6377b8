// `image generate` end to end against the fake service: the request it sends,
// the URLs it prints, the dry-run document and the order of its checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/against_fake.h"
#include "fake/service.h"
#include "support/command_line.h"
#include "support/run_binary.h"

namespace {

using e2e::Against;
using e2e::Ok;
using e2e::RequestsTo;

constexpr const char* imagePath = "/v1/images/generations";

TEST(ImageGenerate, PrintsEveryURLInOrderAndSkipsEntriesWithout) {
  struct Case {
    std::string Name;
    std::string Reply;
    std::string Out;
  };
  const std::vector<Case> cases = {
      {"three entries, the second without url",
       R"({"created":7,"data":[{"url":"https://cdn.example/1.png"},{"b64_json":"QUJD","revised_prompt":"r"},)"
       R"({"url":"https://cdn.example/3.png"}]})",
       "https://cdn.example/1.png\nhttps://cdn.example/3.png\n"},
      {"only inline data", R"({"data":[{"b64_json":"QUJD"},{"url":""}]})", ""},
      // Control characters from the service are percent-encoded: every URL stays one line.
      {"control characters in urls",
       R"({"data":[{"url":"https://cdn.example/1.png\n{\"ok\":false}"},{"url":"https://cdn.example/\u001b[2J\u0085.png"}]})",
       "https://cdn.example/1.png%0A{\"ok\":false}\nhttps://cdn.example/%1B[2J%C2%85.png\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fake::Service service;
    service.Script("POST", imagePath, {Ok(c.Reply)});
    const support::RunResult result =
        support::Run(Against(service, {"image", "generate", "--prompt", "a red bicycle", "ignored-argument"}));
    EXPECT_EQ(result.Exit, 0);
    EXPECT_EQ(result.Out, c.Out);
    EXPECT_EQ(result.Err, "");
    const std::vector<fake::Request> sent = RequestsTo(service, imagePath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Method, "POST");
    EXPECT_EQ(sent[0].Body, R"({"model":"oxlen-image-2.1-flash","prompt":"a red bicycle","size":"1024x768",)"
                            R"("extra_body":{"response_format":"url"}})");
  }
}

TEST(ImageGenerate, SendsInputImagesInFlagOrderWithLocalFilesAsDataURIs) {
  support::TempDir dir;
  const std::string photo = dir.Write("photo.PNG", "PNG!");
  fake::Service service;
  service.Script("POST", imagePath, {Ok(R"({"data":[{"url":"https://cdn.example/edited.png"}]})")});

  const support::RunResult result = support::Run(
      Against(service, {"image", "generate", "--prompt", "make it stormy", "--size", "640x480", "--model",
                        "oxlen-image-2.0-flash", "--image", "https://example.com/b,c.jpg", "--image", photo}));

  EXPECT_EQ(result.Exit, 0) << result.Err;
  EXPECT_EQ(result.Out, "https://cdn.example/edited.png\n");
  const std::vector<fake::Request> sent = RequestsTo(service, imagePath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Body, R"({"model":"oxlen-image-2.0-flash","prompt":"make it stormy","size":"640x480",)"
                          R"("extra_body":{"image":["https://example.com/b,c.jpg","data:image/png;base64,UE5HIQ=="],)"
                          R"("response_format":"url"}})");
}

TEST(ImageGenerate, ReplyWithoutDataIsAnUpstreamError) {
  for (const std::string& reply : {std::string(R"({"created":1,"data":[]})"), std::string()}) {
    SCOPED_TRACE("reply: " + reply);
    fake::Service service;
    service.Script("POST", imagePath, {Ok(reply)});
    const support::RunResult result = support::Run(Against(service, {"image", "generate", "--prompt", "p"}));
    EXPECT_EQ(result.Exit, 5);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, R"({"ok":false,"error":{"type":"api","subtype":"upstream_error",)"
                          R"("message":"Oxlen image response did not include data",)"
                          R"("hint":"retry later or inspect the Oxlen API response","code":500}})"
                          "\n");
  }
}

TEST(ImageGenerate, ServiceErrorReplyIsPassedUp) {
  fake::Service service;
  service.Script("POST", imagePath, {fake::Reply::JSON(429, R"({"error":"slow down"})")});
  const support::RunResult result = support::Run(Against(service, {"image", "generate", "--prompt", "p"}));
  EXPECT_EQ(result.Exit, 7);
  EXPECT_EQ(result.Out, "");
  EXPECT_EQ(result.Err,
            R"({"ok":false,"error":{"type":"api","subtype":"rate_limited","message":"Oxlen API HTTP 429: slow down",)"
            R"("hint":"wait and retry later","code":429}})"
            "\n");
}

TEST(ImageGenerate, DryRunPrintsTheRequestWithoutAKeyAndSendsNothing) {
  support::TempDir dir;
  const std::string photo = dir.Write("photo.png", "PNG!");
  fake::Service service;
  // A trailing slash is shown as given, so two slashes precede the path.
  const std::string base = service.BaseURL() + "/";

  const support::RunResult result = support::Run({"--dry-run", "image", "generate", "--prompt", "a <big> cat & co",
                                                  "--image", photo, "--image", "https://example.com/b.jpg"},
                                                 {{"OXLEN_API_BASE_URL", base}});

  EXPECT_EQ(result.Exit, 0) << result.Err;
  EXPECT_EQ(result.Err, "");
  EXPECT_EQ(result.Out, R"({
  "dry_run": true,
  "ok": true,
  "request": {
    "body": {
      "model": "oxlen-image-2.1-flash",
      "prompt": "a \u003cbig\u003e cat \u0026 co",
      "size": "1024x768",
      "extra_body": {
        "image": [
          "data:image/png;base64,UE5HIQ==",
          "https://example.com/b.jpg"
        ],
        "response_format": "url"
      }
    },
    "method": "POST",
    "url": ")" + base + R"(/v1/images/generations"
  }
}
)");
  EXPECT_TRUE(service.Requests().empty());
}

TEST(ImageGenerate, ChecksFailInOrderBeforeAnythingIsSent) {
  support::TempDir dir;
  const std::string missing = dir.Path() + "/missing.png";
  const std::string missingPrompt =
      R"({"ok":false,"error":{"type":"validation","subtype":"missing_required_flag","message":"missing --prompt",)"
      R"("hint":"pass --prompt with the image instruction","param":"--prompt"}})"
      "\n";
  const std::string missingSize =
      R"({"ok":false,"error":{"type":"validation","subtype":"missing_required_flag","message":"missing --size",)"
      R"("hint":"pass --size, for example 1024x768","param":"--size"}})"
      "\n";
  auto invalidModel = [](const std::string& jsonQuoted) {
    return R"({"ok":false,"error":{"type":"validation","subtype":"invalid_model","message":"unsupported image model )" +
           jsonQuoted +
           R"(","hint":"use oxlen-image-2.1-flash or oxlen-image-2.0-flash","param":"--model"}})"
           "\n";
  };
  const std::string fileError =
      R"({"ok":false,"error":{"type":"file_io","subtype":"local_file","message":"file error: open )" + missing +
      R"(: no such file or directory","hint":"check the path and file permissions"}})"
      "\n";
  const std::string noKey =
      R"({"ok":false,"error":{"type":"authentication","subtype":"api_key_missing","message":"API key not configured",)"
      R"("hint":"pass --api-key, set OXLEN_API_KEY, or run: oxlen key set \u003capi-key\u003e"}})"
      "\n";

  struct Case {
    std::vector<std::string> Args;
    bool WithKey;
    int Exit;
    std::string Err;
  };
  const std::vector<Case> cases = {
      {{}, true, 2, missingPrompt},
      {{"--prompt", "", "--size", "", "--model", "nope"}, true, 2, missingPrompt},
      {{"--prompt", "p", "--size", "", "--model", "nope"}, true, 2, missingSize},
      {{"--prompt", "p", "--model", "OXLEN-IMAGE-2.1-FLASH", "--image", missing},
       true,
       2,
       invalidModel(R"(\"OXLEN-IMAGE-2.1-FLASH\")")},
      {{"--prompt", "p", "--model", "a\"b\\\n"}, true, 2, invalidModel(R"(\"a\\\"b\\\\\\n\")")},
      {{"--prompt", "p", "--image", "https://example.com/ok.png", "--image", missing}, true, 8, fileError},
      {{"--dry-run", "--prompt", "p", "--image", missing}, false, 8, fileError},
      {{"--prompt", "p"}, false, 3, noKey},
  };
  for (const Case& c : cases) {
    fake::Service service;
    std::vector<std::string> args = {"image", "generate"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    if (c.WithKey)
      args = Against(service, args);
    else
      args.insert(args.begin(), {"--base-url", service.BaseURL()});
    SCOPED_TRACE(support::CommandLine(args));

    const support::RunResult result = support::Run(args);
    EXPECT_EQ(result.Exit, c.Exit);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, c.Err);
    EXPECT_TRUE(service.Requests().empty());
  }
}

}  // namespace
