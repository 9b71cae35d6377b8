#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cmd {

// One way the program rewrites text on its way out.
struct OutputEncoder {
  std::string_view Name;
  std::string (*Encode)(std::string_view text);
};

// One step of the way out, with the encoders a text may pass there; "as it
// is" among them.
struct OutputStage {
  std::string_view Name;
  std::span<const OutputEncoder> Encoders;
};

// Every step a text the program was given can take on its way out, in order:
// into a request URL, into a message or line the program makes, into the
// stream's format. A text passes one encoder of each, as a query-escaped id
// does inside a quoted URL inside an envelope. An encoder added anywhere on
// the way out belongs here, and then every secret is hidden in its form too.
std::span<const OutputStage> OutputStages();

// text in every form the stages can make of it, each once, text itself first.
std::vector<std::string> SecretForms(std::string_view text);

}  // namespace cmd
