#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace url {

// A URL that does not parse. The text reads `parse "<url>": <reason>`.
class URLParseError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The parts of a URL that the client needs. Parsing is strict where a request
// would otherwise go somewhere unintended: control characters, characters
// that cannot stand in a host name, malformed ports and bad "%" escapes are
// errors; the scheme is lower-cased.
struct URL {
  std::string Scheme;    // lower case; empty when the text has none
  std::string Opaque;    // what follows "scheme:" when no "/" does
  std::string Userinfo;  // still escaped
  std::string Host;      // with its port, still escaped
  std::string Path;      // escaped form, as written
  std::string RawQuery;
  std::string Fragment;  // escaped form, as written
};

// Throws URLParseError.
URL ParseURL(std::string_view text);

// Throws URLParseError unless text parses and can be sent as it stands: a
// request line has no room for a blank, which ParseURL lets through in a
// path, a query or a fragment.
void CheckSendable(std::string_view text);

// The host of a parsed URL without its port and without the brackets of an
// IPv6 address.
std::string Hostname(const URL& url);

// The port written in a parsed URL's host, without its ":"; empty when none is.
std::string Port(const URL& url);

// The URL with the password of its user information shown as "***": a
// password in the URL never reaches an error text. Works on any text, also
// one that does not parse.
std::string RedactPassword(std::string_view text);

// The password of the text's user information as written (still escaped);
// "" when it has none. Works on any text, also one that does not parse.
std::string Password(std::string_view text);

// text with each "%XX" escape decoded; a "%" not followed by two hex digits
// stays as it is.
std::string Unescape(std::string_view text);

// True when input goes to the service unchanged: a data URI (exact
// lower-case "data:" prefix) or a URL that parses with scheme http or https.
bool IsRemoteOrData(std::string_view input);

// A form query: parameters in ascending order of their names, name=value
// joined by "&", each escaped with QueryEscape.
std::string EncodeFormQuery(std::vector<std::pair<std::string, std::string>> parameters);

// Letters, digits and "-_.~" stay; a blank becomes "+"; every other byte %XX.
std::string QueryEscape(std::string_view text);

// One path segment: letters, digits and "-_.~$&+:=@" stay; every other byte,
// "/", ";", ",", "?" and the blank among them, becomes %XX.
std::string PathEscape(std::string_view text);

}  // namespace url
