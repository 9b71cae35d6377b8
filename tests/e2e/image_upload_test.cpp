// Local --image files end to end: the bytes of the request body and of the
// dry-run document, a file that reports no size, a file that changes size
// while it is being sent, and a redirect that sends the whole body again.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "e2e/against_fake.h"
#include "fake/service.h"
#include "support/reference_base64.h"
#include "support/run_binary.h"

namespace {

using e2e::Against;
using e2e::Ok;
using e2e::RequestsTo;

constexpr const char* imagePath = "/v1/images/generations";
constexpr const char* urlReply = R"({"data":[{"url":"https://cdn.example/out.png"}]})";

std::string randomBytes(std::size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string expectedBody(const std::string& content) {
  return R"({"model":"oxlen-image-2.1-flash","prompt":"p","size":"1024x768","extra_body":{"image":["data:image/png;base64,)" +
         support::ReferenceBase64(content) + R"("],"response_format":"url"}})";
}

std::string expectedDocument(const std::string& content) {
  return R"({
  "dry_run": true,
  "ok": true,
  "request": {
    "body": {
      "model": "oxlen-image-2.1-flash",
      "prompt": "p",
      "size": "1024x768",
      "extra_body": {
        "image": [
          "data:image/png;base64,)" +
         support::ReferenceBase64(content) + R"("
        ],
        "response_format": "url"
      }
    },
    "method": "POST",
    "url": "http://x/v1/images/generations"
  }
}
)";
}

TEST(ImageUpload, BodyAndDryRunHoldTheFileAsBase64ForEverySize) {
  // Around the groups of three bytes, the transport's 64 KiB reads (49152
  // bytes of file each) and the 768 KiB file reads, and one larger file.
  const std::size_t sizes[] = {0, 1, 2, 3, 4, 5, 49151, 49152, 49153, 786431, 786432, 786433, 786434, 3145729, 9437185};
  support::TempDir dir;
  fake::Service service;
  service.Script("POST", imagePath, {Ok(urlReply)});
  for (std::size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string content = randomBytes(size, static_cast<unsigned>(size));
    const std::string path = dir.Write("in.png", content);

    const support::RunResult sent =
        support::Run(Against(service, {"image", "generate", "--prompt", "p", "--image", path}));
    EXPECT_EQ(sent.Exit, 0) << sent.Err;
    EXPECT_EQ(sent.Out, "https://cdn.example/out.png\n");
    const std::vector<fake::Request> received = RequestsTo(service, imagePath);
    ASSERT_FALSE(received.empty());
    EXPECT_TRUE(received.back().Body == expectedBody(content)) << "the request body differs";

    const support::RunResult shown = support::Run({"--dry-run", "image", "generate", "--prompt", "p", "--image", path},
                                                  support::Env{{"OXLEN_API_BASE_URL", "http://x"}});
    EXPECT_EQ(shown.Exit, 0) << shown.Err;
    EXPECT_TRUE(shown.Out == expectedDocument(content)) << "the dry-run document differs";
  }
}

// Files the system makes up as they are read announce a size they do not
// hold: /proc reports 0, sysfs a page. They are sent with what they hold.
TEST(ImageUpload, AFileWhoseSizeIsNotWhatItHoldsIsSentWithWhatItHolds) {
  for (const std::string generated : {"/proc/version", "/sys/class/net/lo/address"}) {
    SCOPED_TRACE(generated);
    std::ifstream in(generated, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::error_code error;
    const auto announced = std::filesystem::file_size(generated, error);
    if (content.empty() || error || announced == content.size()) {
      std::cout << "no generated file at " << generated << " here\n";
      continue;
    }
    support::TempDir dir;
    // A link gives it the name of an image.
    const std::string path = dir.Path() + "/version.png";
    std::filesystem::create_symlink(generated, path);
    fake::Service service;
    service.Script("POST", imagePath, {Ok(urlReply)});

    const support::RunResult sent =
        support::Run(Against(service, {"image", "generate", "--prompt", "p", "--image", path}));
    EXPECT_EQ(sent.Exit, 0) << sent.Err;
    const std::vector<fake::Request> received = RequestsTo(service, imagePath);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Body, expectedBody(content));

    const support::RunResult shown = support::Run({"--dry-run", "image", "generate", "--prompt", "p", "--image", path},
                                                  support::Env{{"OXLEN_API_BASE_URL", "http://x"}});
    EXPECT_EQ(shown.Exit, 0) << shown.Err;
    EXPECT_EQ(shown.Out, expectedDocument(content));
  }
}

TEST(ImageUpload, AFileThatChangesSizeWhileSentAbortsTheRequestWithAFileError) {
  struct Case {
    std::string Name;
    std::function<void(const std::string&)> Change;
  };
  const Case cases[] = {
      {"shrinks", [](const std::string& path) { std::filesystem::resize_file(path, 1 << 20); }},
      {"grows", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }},
  };
  support::TempDir dir;
  // Far larger than what the socket buffers take in before the fake reads on.
  const std::string content = randomBytes(48u << 20, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.Write(c.Name + ".png", content);
    std::atomic<int> heads = 0;
    fake::Options options;
    options.KeepBodies = false;
    // Changed once the request's head is in, while the client is still sending the file.
    options.OnHead = [&](const fake::Request& request) {
      if (request.Path == imagePath && heads++ == 0) c.Change(path);
    };
    fake::Service service(options);
    service.Script("POST", imagePath, {Ok(urlReply)});

    const support::RunResult result =
        support::Run(Against(service, {"image", "generate", "--prompt", "p", "--image", path}));

    EXPECT_EQ(result.Exit, 8);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err,
              R"({"ok":false,"error":{"type":"file_io","subtype":"local_file","message":"file error: read )" + path +
                  R"(: the file changed size while it was being sent","hint":"check the path and file permissions"}})"
                  "\n");
    // The head arrived, the body never completed: no request was received whole.
    EXPECT_EQ(heads, 1);
    EXPECT_TRUE(RequestsTo(service, imagePath).empty());
  }
}

// A file is opened in its turn: one that changed after it was checked, while
// the files before it were being sent, ends the request with the file error.
TEST(ImageUpload, AFileChangedBeforeItsTurnAbortsTheRequestWithAFileError) {
  struct Case {
    std::string Name;
    std::function<void(const std::string&)> Change;
    std::string Cause;  // % stands for the path
  };
  const Case cases[] = {
      {"removed", [](const std::string& path) { std::filesystem::remove(path); }, "open %: no such file or directory"},
      {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; },
       "read %: the file changed size while it was being sent"},
  };
  support::TempDir dir;
  // Far larger than what the socket buffers take in before the fake reads on.
  const std::string first = dir.Write("first.png", randomBytes(48u << 20, 4));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string second = dir.Write(c.Name + ".png", randomBytes(1u << 20, 5));
    std::atomic<int> heads = 0;
    fake::Options options;
    options.KeepBodies = false;
    options.OnHead = [&](const fake::Request& request) {
      if (request.Path == imagePath && heads++ == 0) c.Change(second);
    };
    fake::Service service(options);
    service.Script("POST", imagePath, {Ok(urlReply)});

    const support::RunResult result =
        support::Run(Against(service, {"image", "generate", "--prompt", "p", "--image", first, "--image", second}));

    std::string cause = c.Cause;
    cause.replace(cause.find('%'), 1, second);
    EXPECT_EQ(result.Exit, 8);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, R"({"ok":false,"error":{"type":"file_io","subtype":"local_file","message":"file error: )" +
                              cause +
                              R"(","hint":"check the path and file permissions"}})"
                              "\n");
    EXPECT_EQ(heads, 1);
    EXPECT_TRUE(RequestsTo(service, imagePath).empty());
  }
}

// Large files need one descriptor at a time, in the dry run as in a request:
// more of them than the program may have descriptors still go through.
TEST(ImageUpload, MoreLargeFilesThanDescriptorsAreShownAndSent) {
  if (support::UnderRunner()) GTEST_SKIP() << "the descriptor limit is a Linux program's";
  constexpr int descriptorLimit = 1024;
  constexpr std::size_t files = 1100;
  support::TempDir dir;
  // Just over one block, so that each is streamed; one file under many names,
  // each name opened on its own.
  const std::string content = randomBytes(786433, 6);
  const std::string target = dir.Write("image.png", content);
  std::vector<std::string> args = {"image", "generate", "--prompt", "p"};
  for (std::size_t i = 0; i < files; ++i) {
    const std::string name = dir.Path() + "/" + std::to_string(i) + ".png";
    std::filesystem::create_symlink(target, name);
    args.insert(args.end(), {"--image", name});
  }

  support::RunOptions dryRun;
  dryRun.DescriptorLimit = descriptorLimit;
  dryRun.DiscardOut = true;  // over a gigabyte
  dryRun.Env = {{"OXLEN_API_BASE_URL", "http://x"}};
  std::vector<std::string> dryRunArgs = args;
  dryRunArgs.insert(dryRunArgs.begin(), "--dry-run");
  const support::RunResult shown = support::Run(dryRunArgs, dryRun);
  EXPECT_EQ(shown.Exit, 0) << shown.Err;
  EXPECT_EQ(shown.Err, "");

  fake::Options options;
  options.KeepBodies = false;
  fake::Service service(options);
  service.Script("POST", imagePath, {Ok(urlReply)});
  support::RunOptions request;
  request.DescriptorLimit = descriptorLimit;
  const support::RunResult sent = support::Run(Against(service, args), request);
  EXPECT_EQ(sent.Exit, 0) << sent.Err;
  EXPECT_EQ(sent.Out, "https://cdn.example/out.png\n");
  const std::vector<fake::Request> received = RequestsTo(service, imagePath);
  ASSERT_EQ(received.size(), 1u);
  // The body of one file, and for each further one its data URI, quoted, after a comma.
  const std::size_t uri = std::string("data:image/png;base64,").size() + (content.size() + 2) / 3 * 4;
  EXPECT_EQ(received[0].BodyLength, expectedBody(content).size() + (files - 1) * (uri + 3));
}

TEST(ImageUpload, A307RedirectSendsTheWholeFileAgain) {
  support::TempDir dir;
  const std::string content = randomBytes(1u << 20, 9);
  const std::string path = dir.Write("in.png", content);
  fake::Service service;
  service.Script("POST", imagePath, {fake::Reply::Redirect(307, "/v2/images/generations")});
  service.Script("POST", "/v2/images/generations", {Ok(urlReply)});

  const support::RunResult result =
      support::Run(Against(service, {"image", "generate", "--prompt", "p", "--image", path}));

  EXPECT_EQ(result.Exit, 0) << result.Err;
  EXPECT_EQ(result.Out, "https://cdn.example/out.png\n");
  const std::vector<fake::Request> first = RequestsTo(service, imagePath);
  const std::vector<fake::Request> second = RequestsTo(service, "/v2/images/generations");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_TRUE(first[0].Body == expectedBody(content));
  EXPECT_TRUE(second[0].Body == expectedBody(content));
}

}  // namespace
