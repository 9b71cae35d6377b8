#include "cmd/secret_forms.h"

#include <algorithm>

#include "json/writer.h"
#include "text/quoting.h"
#include "text/unsafe_text.h"
#include "url/url.h"

namespace cmd {

namespace {

std::string asItIs(std::string_view text) { return std::string(text); }

std::string queryEscaped(std::string_view text) { return url::QueryEscape(text); }

std::string pathEscaped(std::string_view text) { return url::PathEscape(text); }

// Inside the quotes of a quoted word: what error messages show of a value.
std::string quoted(std::string_view text) {
  const std::string whole = text::Quote(text);
  return whole.substr(1, whole.size() - 2);
}

std::string escapedForLine(std::string_view text) { return text::EscapeUnsafe(text); }

std::string encodedForResultLine(std::string_view text) { return text::PercentEncodeUnsafe(text); }

std::string escapedForJSON(std::string_view text) {
  std::string out;
  json::AppendEscaped(out, text);
  return out;
}

// As most other JSON writers escape: '"', '\\' and the controls only, those
// with a letter by their letter. A service's JSON body holds text in this
// form or in this program's own.
std::string escapedForJSONElsewhere(std::string_view text) {
  constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += hex[byte >> 4];
          out += hex[byte & 0xf];
        } else {
          out += c;
        }
    }
  }
  return out;
}

constexpr OutputEncoder inRequestURL[] = {
    {"as it is", asItIs},
    {"query-escaped", queryEscaped},  // a lookup's query: video_id=...
    {"path-escaped", pathEscaped},    // a lookup's path: /v1/videos/...
};

constexpr OutputEncoder inText[] = {
    {"as it is", asItIs},
    {"quoted", quoted},                                       // error messages quote words, values and URLs
    {"escaped for a line", escapedForLine},                   // Task submitted: and Status: lines
    {"encoded for a result", encodedForResultLine},           // result URLs
    {"escaped for JSON", escapedForJSON},                     // a service's JSON body, quoted whole in a message
    {"escaped for JSON elsewhere", escapedForJSONElsewhere},  // the same body from another JSON writer
};

constexpr OutputEncoder inStream[] = {
    {"as it is", asItIs},                  // lines
    {"escaped for JSON", escapedForJSON},  // the envelope and the JSON documents
};

constexpr OutputStage stages[] = {
    {"in a request URL", inRequestURL},
    {"in a text", inText},
    {"in the stream", inStream},
};

}  // namespace

std::span<const OutputStage> OutputStages() { return stages; }

std::vector<std::string> SecretForms(std::string_view text) {
  std::vector<std::string> forms = {std::string(text)};
  // Breadth first over the stages: the forms after one stage are the texts of the next.
  for (const OutputStage& stage : stages) {
    std::vector<std::string> next;
    for (const std::string& form : forms) {
      for (const OutputEncoder& encoder : stage.Encoders) {
        std::string encoded = encoder.Encode(form);
        if (std::find(next.begin(), next.end(), encoded) == next.end()) next.push_back(std::move(encoded));
      }
    }
    forms = std::move(next);
  }
  return forms;
}

}  // namespace cmd
