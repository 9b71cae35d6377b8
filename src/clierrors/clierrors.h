#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "json/writer.h"

namespace clierrors {

// Exit codes, one per kind of failure (6 is not used).
inline constexpr int ExitOK = 0;
inline constexpr int ExitInternal = 1;
inline constexpr int ExitValidation = 2;
inline constexpr int ExitAuth = 3;
inline constexpr int ExitNetwork = 4;
inline constexpr int ExitAPI = 5;
inline constexpr int ExitRateLimited = 7;
inline constexpr int ExitFileIO = 8;

// What a user-facing failure says: stable type and subtype for machines,
// message and hint for people, the parameter at fault, the service's status
// code (0: none), and the process exit code. Made with designated
// initializers, so that each text is named where it is given; one left out
// is empty.
struct ErrorFields {
  std::string Type{};
  std::string Subtype{};
  std::string Message{};
  std::string Hint{};
  std::string Param{};
  std::int64_t Code = 0;
  int Exit = ExitInternal;
};

// A user-facing failure. what() is exactly Message. The message is held
// once, and moves with the error: it may be a whole reply body.
class CLIError : public std::exception, public ErrorFields {
 public:
  explicit CLIError(ErrorFields fields) : ErrorFields(std::move(fields)) {}
  const char* what() const noexcept override { return Message.c_str(); }
};

// The failures the program reports, made alike wherever they arise.
CLIError Validation(std::string subtype, std::string message, std::string param, std::string hint);
CLIError Auth(std::string subtype, std::string message, std::string hint);
// causeText is the text of the underlying error.
CLIError Network(const std::string& causeText);
CLIError API(std::int64_t status, std::string message);
CLIError FileIO(const std::string& causeText);
CLIError TaskFailed(const std::string& taskID, const std::string& reason);
CLIError Timeout(const std::string& taskID);

// The one-line envelope {"ok":false,"error":{...}} followed by a newline,
// written by the caller in one piece.
std::string Envelope(const CLIError& err);

// The same envelope handed to sink as it is made, so that a large message is
// never held a second time.
void WriteEnvelope(const CLIError& err, json::Sink& sink);

// The envelope of an internal error whose message is "out of memory", fixed
// so that writing it needs no memory.
inline constexpr std::string_view OutOfMemoryEnvelope =
    R"({"ok":false,"error":{"type":"internal","subtype":"unknown","message":"out of memory"}})"
    "\n";

}  // namespace clierrors
