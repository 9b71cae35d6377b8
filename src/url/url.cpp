#include "url/url.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "text/ascii_case.h"
#include "text/bytes.h"
#include "text/quoting.h"

namespace url {

namespace {

constexpr char upperHex[] = "0123456789ABCDEF";

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Expects a character that isHex accepted; for "b" or "B" it gives 11.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return text::ASCIILower(c) - 'a' + 10;
}

// The limit below 0x80 keeps the answer to ASCII even if the C locale counts higher bytes as
// letters.
bool isAlphanumeric(unsigned char c) { return std::isalnum(c) != 0 && c < 0x80; }

// Carries only the cause of a failure. It stays inside this code: ParseURL catches it and adds the
// URL.
struct Reason : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Part { Host, Other };

// Characters that may stand in a host name as written (sub-delimiters, the
// port colon, IPv6 brackets and a few that some resolvers accept).
bool allowedInHost(unsigned char c) {
  if (isAlphanumeric(c)) return true;
  // strchr also matches the terminating zero of its list, hence the separate test for '\0'.
  return std::strchr("!$&'()*+,;=:[]<>\"-_.~", c) != nullptr && c != '\0';
}

// Checks the "%" escapes of a part and, for a host, its characters.
void checkEscapes(std::string_view text, Part part) {
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
        throw Reason("invalid URL escape " + text::Quote(text.substr(i, 3)));
      }
      // In a host only escapes of non-ASCII bytes (and "%25" of an IPv6 zone) mean something.
      if (part == Part::Host && hexValue(text[i + 1]) < 8 && text.substr(i, 3) != "%25") {
        throw Reason("invalid URL escape " + text::Quote(text.substr(i, 3)));
      }
      i += 3;
      continue;
    }
    unsigned char byte = static_cast<unsigned char>(c);
    if (part == Part::Host && byte < 0x80 && !allowedInHost(byte)) {
      throw Reason("invalid character " + text::Quote(text.substr(i, 1)) + " in host name");
    }
    ++i;
  }
}

// Takes the port with its colon. A bare ":" passes, since all_of is true for an empty range; the
// number's size is not checked.
bool validOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  return std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void checkHost(std::string_view host) {
  // An IPv6 address has colons of its own, so in a bracketed host the port is looked for only
  // after the last "]".
  if (!host.empty() && host[0] == '[') {
    std::size_t close = host.rfind(']');
    if (close == std::string_view::npos) throw Reason("missing ']' in host");
    std::string_view port = host.substr(close + 1);
    if (!validOptionalPort(port)) throw Reason("invalid port " + text::Quote(port) + " after host");
  } else if (std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    std::string_view port = host.substr(colon);
    if (!validOptionalPort(port)) throw Reason("invalid port " + text::Quote(port) + " after host");
  }
  checkEscapes(host, Part::Host);
}

// Bytes from 0x80 on are refused, so non-ASCII names must come escaped. "%" is let through here,
// and checkEscapes then looks at the digits after it. A zero byte would match strchr's terminator,
// but parseWithoutFragment has already rejected control characters.
bool validUserinfo(std::string_view userinfo) {
  return std::all_of(userinfo.begin(), userinfo.end(), [](char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return isAlphanumeric(byte) || std::strchr("-._:~!$&'()*+,;=%@", byte) != nullptr;
  });
}

// Where the scheme's ":" stands: letters first, then letters, digits, "+",
// "-", "." up to a ":". npos when the text does not have that shape; 0 when
// the ":" comes first.
std::size_t schemeColon(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isalpha(c) && c < 0x80) continue;
    if ((std::isdigit(c) && c < 0x80) || c == '+' || c == '-' || c == '.') {
      if (i == 0) return std::string_view::npos;
      continue;
    }
    if (c == ':') return i;
    return std::string_view::npos;
  }
  return std::string_view::npos;
}

// Splits off the scheme. Text that does not have a scheme's shape has none.
std::string_view splitScheme(std::string_view text, std::string_view& rest) {
  std::size_t colon = schemeColon(text);
  if (colon == 0) throw Reason("missing protocol scheme");
  if (colon == std::string_view::npos) {
    rest = text;
    return {};
  }
  rest = text.substr(colon + 1);
  return text.substr(0, colon);
}

URL parseWithoutFragment(std::string_view text) {
  URL url;
  for (unsigned char c : text::BytesOf(text)) {
    if (c < 0x20 || c == 0x7f) throw Reason("invalid control character in URL");
  }
  if (text == "*") {
    url.Path = "*";
    return url;
  }
  std::string_view rest;
  std::string_view scheme = splitScheme(text, rest);
  url.Scheme.assign(scheme);
  for (char& c : url.Scheme) c = text::ASCIILower(c);

  if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
    url.RawQuery.assign(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (rest.empty() || rest[0] != '/') {
    if (!url.Scheme.empty()) {
      url.Opaque.assign(rest);
      return url;
    }
    // "host:port/path" without a scheme would read as a scheme named host.
    if (rest.substr(0, rest.find('/')).find(':') != std::string_view::npos) {
      throw Reason("first path segment in URL cannot contain colon");
    }
  }
  if ((!url.Scheme.empty() || rest.substr(0, 3) != "///") && rest.substr(0, 2) == "//") {
    std::string_view authority = rest.substr(2);
    rest = {};
    if (std::size_t slash = authority.find('/'); slash != std::string_view::npos) {
      rest = authority.substr(slash);
      authority = authority.substr(0, slash);
    }
    std::size_t at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    checkHost(host);
    if (at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      if (!validUserinfo(userinfo)) throw Reason("invalid userinfo");
      checkEscapes(userinfo, Part::Other);
      url.Userinfo.assign(userinfo);
    }
    url.Host.assign(host);
  }
  checkEscapes(rest, Part::Other);
  url.Path.assign(rest);
  return url;
}

// keep decides which bytes stay as they are. It must not accept "%", or the result could not be
// told from text that was already escaped.
std::string escape(std::string_view text, bool (*keep)(unsigned char), bool blankAsPlus) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text::BytesOf(text)) {
    if (keep(c)) {
      out += static_cast<char>(c);
    } else if (blankAsPlus && c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += upperHex[c >> 4];
      out += upperHex[c & 0xF];
    }
  }
  return out;
}

// "+" is not kept, because QueryEscape uses it for a blank: "a+b c" becomes "a%2Bb+c".
bool keptInQuery(unsigned char c) { return isAlphanumeric(c) || c == '-' || c == '_' || c == '.' || c == '~'; }

bool keptInPathSegment(unsigned char c) {
  return keptInQuery(c) || c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@';
}

}  // namespace

URL ParseURL(std::string_view text) {
  std::string_view withoutFragment = text.substr(0, text.find('#'));
  URL url;
  try {
    url = parseWithoutFragment(withoutFragment);
  } catch (const Reason& reason) {
    throw URLParseError("parse " + text::Quote(RedactPassword(withoutFragment)) + ": " + reason.what());
  }
  if (withoutFragment.size() < text.size()) {
    std::string_view fragment = text.substr(withoutFragment.size() + 1);
    try {
      checkEscapes(fragment, Part::Other);
    } catch (const Reason& reason) {
      throw URLParseError("parse " + text::Quote(RedactPassword(text)) + ": " + reason.what());
    }
    url.Fragment.assign(fragment);
  }
  return url;
}

void CheckSendable(std::string_view text) {
  // Called only for its exceptions; the parsed parts are dropped.
  ParseURL(text);
  if (text.find(' ') != std::string_view::npos) {
    throw URLParseError("parse " + text::Quote(RedactPassword(text)) + ": invalid character \" \" in URL");
  }
}

std::string Hostname(const URL& url) {
  std::string_view host = url.Host;
  if (!host.empty() && host[0] == '[') return std::string(host.substr(1, host.rfind(']') - 1));
  return std::string(host.substr(0, host.rfind(':')));
}

std::string Port(const URL& url) {
  std::string_view host = url.Host;
  std::size_t colon = host.rfind(':');
  if (colon == std::string_view::npos) return "";
  if (!host.empty() && host[0] == '[' && colon < host.rfind(']')) return "";
  return std::string(host.substr(colon + 1));
}

namespace {

// Where the password of the text's user information stands: its first byte
// and its length; npos when there is none.
std::pair<std::size_t, std::size_t> passwordPlace(std::string_view text) {
  constexpr std::pair<std::size_t, std::size_t> none{std::string_view::npos, 0};
  std::size_t colon = schemeColon(text);
  if (colon == 0 || colon == std::string_view::npos) return none;
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return none;
  std::string_view authority = rest.substr(2);
  // Cutting at the first "/", "?" or "#" keeps an "@" in the path or query from being read as the
  // end of user information.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return none;
  // The first colon separates name from password, so a password may itself contain colons.
  std::size_t passwordColon = authority.substr(0, at).find(':');
  if (passwordColon == std::string_view::npos) return none;
  std::size_t authorityStart = colon + 3;
  return {authorityStart + passwordColon + 1, at - passwordColon - 1};
}

}  // namespace

std::string RedactPassword(std::string_view text) {
  const auto [start, length] = passwordPlace(text);
  if (start == std::string_view::npos) return std::string(text);
  // The stars do not depend on the password's length, and an empty password gets them too.
  return std::string(text.substr(0, start)) + "***" + std::string(text.substr(start + length));
}

std::string Password(std::string_view text) {
  const auto [start, length] = passwordPlace(text);
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start, length));
}

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Decoded output is not scanned again, so "%2541" becomes "%41" and not "A".
    if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsRemoteOrData(std::string_view input) {
  if (input.size() >= 5 && input.substr(0, 5) == "data:") return true;
  try {
    URL url = ParseURL(input);
    return url.Scheme == "http" || url.Scheme == "https";
  } catch (const URLParseError&) {
    return false;
  }
}

std::string QueryEscape(std::string_view text) { return escape(text, keptInQuery, true); }

std::string PathEscape(std::string_view text) { return escape(text, keptInPathSegment, false); }

std::string EncodeFormQuery(std::vector<std::pair<std::string, std::string>> parameters) {
  // The stable sort keeps parameters of the same name in the order given. The vector is taken by
  // value, so the caller's order is untouched.
  std::stable_sort(parameters.begin(), parameters.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [name, value] : parameters) {
    // Even an empty name and value add "=", so out is empty only before the first parameter.
    if (!out.empty()) out += '&';
    out += QueryEscape(name);
    out += '=';
    out += QueryEscape(value);
  }
  return out;
}

}  // namespace url
