// Running the program against an in-process fake of the service.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fake/service.h"
#include "support/run_binary.h"

namespace e2e {

inline constexpr std::string_view testKey = "test-key";

// args with --base-url pointing at the fake and a key, so that every command
// talks to it.
inline std::vector<std::string> Against(const fake::Service& service, std::vector<std::string> args) {
  args.insert(args.begin(), {"--base-url", service.BaseURL(), "--api-key", std::string(testKey)});
  return args;
}

// The requests the fake received for one path (query left aside), in order.
inline std::vector<fake::Request> RequestsTo(const fake::Service& service, std::string_view path) {
  std::vector<fake::Request> found;
  for (fake::Request& request : service.Requests()) {
    if (request.Path == path) found.push_back(std::move(request));
  }
  return found;
}

inline fake::Reply Ok(std::string body) { return fake::Reply::JSON(200, std::move(body)); }

}  // namespace e2e
