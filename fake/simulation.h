#pragma once

#include <map>
#include <mutex>
#include <string>

#include "fake/http_message.h"

namespace fake {

// What the service answers on routes that no test scripted, so that the
// program can be run against it as it is (demo, benchmarks):
//
//   GET  /                       200 {"service":"oxlen-fake"} (a reachability probe)
//   POST /v1/images/generations  200 {"created":T,"data":[{"url":"BASE/files/img-N.png"}]}
//   POST /v1/videos              200 {"id":"task-N","object":"video","status":"queued","progress":0,"created_at":T}
//   GET  /oxlenapi?video_id=ID   the status of task ID (model_name is accepted and ignored)
//   GET  /v1/videos/ID           the same, ID percent-escaped as a path segment
//   anything else                404 {"error":"not found"}
//
// Each status lookup advances its task by progressStep percent: "in_progress"
// below 100, then "completed" with progress 100 and "url":"BASE/files/video-N.mp4".
// An unknown task id answers 404 {"error":"video not found"}. Request bodies are
// not inspected. N counts from 1 per kind; T is the current Unix time.
class Simulation {
 public:
  Simulation(std::string baseURL, int progressStep);

  // Safe to call from several connection threads at once.
  Reply Answer(const Request& request);

 private:
  Reply GenerateImage();
  Reply CreateVideo();
  Reply VideoStatus(const std::string& id);

  const std::string baseURL_;
  const int progressStep_;
  std::mutex mutex_;
  int images_ = 0;
  int tasks_ = 0;
  std::map<std::string, int> progressByTask_;
};

}  // namespace fake
