#include "fake/simulation.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace fake {

namespace {

constexpr std::string_view videosPrefix = "/v1/videos/";

std::int64_t unixTime() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Reply jsonReply(int status, const nlohmann::ordered_json& document) { return Reply::JSON(status, document.dump()); }

}  // namespace

// A step of zero or less is raised to 1, so that repeated polling still completes a task.
Simulation::Simulation(std::string baseURL, int progressStep)
    : baseURL_(std::move(baseURL)), progressStep_(std::max(1, progressStep)) {}

Reply Simulation::Answer(const Request& request) {
  const std::string_view path = request.Path;
  if (request.Method == "GET" && path == "/") return jsonReply(200, {{"service", "oxlen-fake"}});
  if (request.Method == "POST" && path == "/v1/images/generations") return GenerateImage();
  if (request.Method == "POST" && path == "/v1/videos") return CreateVideo();
  if (request.Method == "GET" && path == "/oxlenapi") {
    if (const std::optional<std::string> id = request.QueryParameter("video_id")) return VideoStatus(*id);
  }
  if (request.Method == "GET" && path.size() > videosPrefix.size() && path.starts_with(videosPrefix)) {
    return VideoStatus(PercentDecode(path.substr(videosPrefix.size()), false));
  }
  return jsonReply(404, {{"error", "not found"}});
}

Reply Simulation::GenerateImage() {
  int number;
  {
    std::lock_guard lock(mutex_);
    number = ++images_;
  }
  const std::string url = baseURL_ + "/files/img-" + std::to_string(number) + ".png";
  return jsonReply(200, {{"created", unixTime()}, {"data", nlohmann::ordered_json::array({{{"url", url}}})}});
}

Reply Simulation::CreateVideo() {
  std::string id;
  {
    std::lock_guard lock(mutex_);
    id = "task-" + std::to_string(++tasks_);
    // Stored under the same lock that drew the number, so a task is never seen half made. The
    // first lookup already adds a step.
    progressByTask_[id] = 0;
  }
  return jsonReply(
      200, {{"id", id}, {"object", "video"}, {"status", "queued"}, {"progress", 0}, {"created_at", unixTime()}});
}

Reply Simulation::VideoStatus(const std::string& id) {
  int progress;
  {
    std::lock_guard lock(mutex_);
    const auto task = progressByTask_.find(id);
    if (task == progressByTask_.end()) return jsonReply(404, {{"error", "video not found"}});
    // With a step of 30, successive lookups give 30, 60, 90 and 100; the cap holds a finished task
    // at 100.
    task->second = std::min(100, task->second + progressStep_);
    progress = task->second;
  }
  const bool completed = progress >= 100;
  nlohmann::ordered_json status = {
      {"id", id}, {"object", "video"}, {"status", completed ? "completed" : "in_progress"}, {"progress", progress}};
  // Task ids are "task-N"; the video is named after N.
  if (completed) status["url"] = baseURL_ + "/files/video-" + id.substr(id.find('-') + 1) + ".mp4";
  return jsonReply(200, status);
}

}  // namespace fake
