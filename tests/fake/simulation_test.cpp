#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake/service.h"
#include "raw_client.h"

namespace fake {
namespace {

// Sends one request on a keep-alive connection and returns status and parsed body.
struct Exchange {
  int Status = 0;
  nlohmann::json Body;
};

class SimulationTest : public testing::Test {
 protected:
  Exchange get(std::string_view target) { return exchange(GetRequest(target)); }
  Exchange post(std::string_view target) { return exchange(PostRequest(target, R"({"model":"m","prompt":"p"})")); }

  Exchange exchange(const std::string& request) {
    client_.Send(request);
    const std::optional<RawClient::Response> response = client_.Receive();
    if (!response) throw std::runtime_error("no response");
    EXPECT_EQ(response->Header("Content-Type"), "application/json");
    return {response->Status, nlohmann::json::parse(response->Body)};
  }

  Service service_{Options{.ProgressStep = 25}};
  RawClient client_{service_.Port()};
};

TEST_F(SimulationTest, VideoTaskAdvancesWithEachLookupUntilCompleted) {
  const Exchange created = post("/v1/videos");
  ASSERT_EQ(created.Status, 200);
  EXPECT_EQ(created.Body["id"], "task-1");
  EXPECT_EQ(created.Body["status"], "queued");
  EXPECT_EQ(created.Body["progress"], 0);
  EXPECT_TRUE(created.Body["created_at"].is_number_integer());
  EXPECT_EQ(post("/v1/videos").Body["id"], "task-2");

  // Both lookup routes advance the same task; the path form is percent-decoded.
  const std::vector<std::string> lookups = {"/oxlenapi?model_name=m&video_id=task-1", "/v1/videos/task-1",
                                            "/oxlenapi?video_id=task%2D1", "/v1/videos/task%2D1",
                                            "/oxlenapi?video_id=task-1"};
  const std::vector<std::pair<std::string, int>> expected = {
      {"in_progress", 25}, {"in_progress", 50}, {"in_progress", 75}, {"completed", 100}, {"completed", 100}};
  for (std::size_t i = 0; i < lookups.size(); ++i) {
    const Exchange status = get(lookups[i]);
    ASSERT_EQ(status.Status, 200) << lookups[i];
    EXPECT_EQ(status.Body["id"], "task-1");
    EXPECT_EQ(status.Body["status"], expected[i].first) << i;
    EXPECT_EQ(status.Body["progress"], expected[i].second) << i;
    EXPECT_EQ(status.Body.contains("url"), expected[i].first == "completed") << i;
  }
  EXPECT_EQ(get("/v1/videos/task-1").Body["url"], service_.BaseURL() + "/files/video-1.mp4");

  // The other task kept its own state.
  EXPECT_EQ(get("/v1/videos/task-2").Body["progress"], 25);
}

TEST_F(SimulationTest, ImageGenerationAnswersOneURLPerRequest) {
  for (int n = 1; n <= 2; ++n) {
    const Exchange image = post("/v1/images/generations");
    ASSERT_EQ(image.Status, 200);
    EXPECT_TRUE(image.Body["created"].is_number_integer());
    ASSERT_EQ(image.Body["data"].size(), 1u);
    EXPECT_EQ(image.Body["data"][0]["url"], service_.BaseURL() + "/files/img-" + std::to_string(n) + ".png");
  }
}

TEST_F(SimulationTest, UnknownTasksAndRoutesAnswerNotFound) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/oxlenapi?video_id=task-9", "video not found"},
      {"/v1/videos/task-9", "video not found"},
      {"/oxlenapi", "not found"},
      {"/v1/unknown", "not found"},
  };
  for (const auto& [target, error] : cases) {
    const Exchange answer = get(target);
    EXPECT_EQ(answer.Status, 404) << target;
    EXPECT_EQ(answer.Body, nlohmann::json({{"error", error}})) << target;
  }
  EXPECT_EQ(post("/").Status, 404);
  EXPECT_EQ(get("/").Status, 200);
}

TEST(SimulationStepTest, ProgressStepIsConfigurable) {
  Service service(Options{.ProgressStep = 40});
  RawClient client(service.Port());
  client.Send(PostRequest("/v1/videos", "{}"));
  ASSERT_EQ(client.Receive()->Status, 200);
  std::vector<int> progress;
  for (int i = 0; i < 3; ++i) {
    client.Send(GetRequest("/v1/videos/task-1"));
    progress.push_back(nlohmann::json::parse(client.Receive()->Body)["progress"].get<int>());
  }
  EXPECT_EQ(progress, (std::vector<int>{40, 80, 100}));
}

}  // namespace
}  // namespace fake
