#include "url/url.h"

#include <gtest/gtest.h>

#include "support/expect_throw.h"

namespace url {
namespace {

TEST(QueryEscapeTest, KeepsUnreservedTurnsBlankIntoPlusAndEscapesEveryOtherByte) {
  EXPECT_EQ(QueryEscape("AZaz09-_.~"), "AZaz09-_.~");
  EXPECT_EQ(QueryEscape("a b"), "a+b");
  EXPECT_EQ(QueryEscape("a/b?c&d=e+f%g#h"), "a%2Fb%3Fc%26d%3De%2Bf%25g%23h");
  EXPECT_EQ(QueryEscape("é"), "%C3%A9");  // each byte of a multi-byte character on its own
  EXPECT_EQ(QueryEscape(std::string("\x00\x7f\xff", 3)), "%00%7F%FF");
  EXPECT_EQ(QueryEscape(""), "");
}

TEST(PathEscapeTest, KeepsSegmentSafeCharactersAndEscapesSeparators) {
  EXPECT_EQ(PathEscape("AZaz09-_.~$&+:=@"), "AZaz09-_.~$&+:=@");
  EXPECT_EQ(PathEscape("a b"), "a%20b");
  EXPECT_EQ(PathEscape("a/b;c,d?e"), "a%2Fb%3Bc%2Cd%3Fe");
  EXPECT_EQ(PathEscape("%#!*'()[]"), "%25%23%21%2A%27%28%29%5B%5D");
  EXPECT_EQ(PathEscape("ü"), "%C3%BC");
}

TEST(EncodeFormQueryTest, SortsByNameAndEscapesNamesAndValues) {
  EXPECT_EQ(EncodeFormQuery({{"video_id", "v 1/2"}, {"model_name", "m&n"}}), "model_name=m%26n&video_id=v+1%2F2");
  EXPECT_EQ(EncodeFormQuery({{"video_id", ""}}), "video_id=");
  EXPECT_EQ(EncodeFormQuery({}), "");
}

TEST(ParseURLTest, SplitsTheParts) {
  URL url = ParseURL("HTTPS://user:pw@Example.com:8443/a%20b/c?x=1&y=2#frag");
  EXPECT_EQ(url.Scheme, "https");
  EXPECT_EQ(url.Userinfo, "user:pw");
  EXPECT_EQ(url.Host, "Example.com:8443");
  EXPECT_EQ(url.Path, "/a%20b/c");
  EXPECT_EQ(url.RawQuery, "x=1&y=2");
  EXPECT_EQ(url.Fragment, "frag");

  URL opaque = ParseURL("mailto:someone@example.com");
  EXPECT_EQ(opaque.Scheme, "mailto");
  EXPECT_EQ(opaque.Opaque, "someone@example.com");

  URL relative = ParseURL("images/photo.png");
  EXPECT_EQ(relative.Scheme, "");
  EXPECT_EQ(relative.Path, "images/photo.png");

  URL ipv6 = ParseURL("http://[::1]:8080/x");
  EXPECT_EQ(ipv6.Host, "[::1]:8080");
}

TEST(ParseURLTest, RejectsWhatCannotBeSentWithTheParsersText) {
  struct Case {
    std::string Input;
    std::string Error;
  };
  const Case cases[] = {
      {"http://a b.com/", "parse \"http://a b.com/\": invalid character \" \" in host name"},
      {"http://exa{mple.com", "parse \"http://exa{mple.com\": invalid character \"{\" in host name"},
      {"http://example.com/\x01", "parse \"http://example.com/\\x01\": invalid control character in URL"},
      {"http://example.com/a\nb", "parse \"http://example.com/a\\nb\": invalid control character in URL"},
      {"http://example.com/%zz", "parse \"http://example.com/%zz\": invalid URL escape \"%zz\""},
      {"http://example.com/%4", "parse \"http://example.com/%4\": invalid URL escape \"%4\""},
      {"http://example.com:80x/", "parse \"http://example.com:80x/\": invalid port \":80x\" after host"},
      {"http://[::1/", "parse \"http://[::1/\": missing ']' in host"},
      {"://example.com", "parse \"://example.com\": missing protocol scheme"},
      {"127.0.0.1:8080/v1", "parse \"127.0.0.1:8080/v1\": first path segment in URL cannot contain colon"},
      {"http://exa%41mple.com/", "parse \"http://exa%41mple.com/\": invalid URL escape \"%41\""},
      {"http://a^b@example.com/", "parse \"http://a^b@example.com/\": invalid userinfo"},
      {"http://example.com/#%g", "parse \"http://example.com/#%g\": invalid URL escape \"%g\""},
      // A password never reaches the error text.
      {"http://user:s3cret@exa mple.com/",
       "parse \"http://user:***@exa mple.com/\": invalid character \" \" in host name"},
  };
  for (const Case& c : cases) {
    support::ExpectThrowWithMessage<URLParseError>([&] { ParseURL(c.Input); }, c.Error);
  }
}

TEST(RedactPasswordTest, HidesOnlyThePasswordOfAnAuthorityEvenInTextThatDoesNotParse) {
  struct Case {
    std::string Input;
    std::string Shown;
  };
  const Case cases[] = {
      {"https://user:secret@h:1/x?q", "https://user:***@h:1/x?q"},
      {"http://user:a:b@c@h/", "http://user:***@h/"},
      {"http://user:pw@exa mple.com/\x01", "http://user:***@exa mple.com/\x01"},
      {"https://user@h/", "https://user@h/"},
      {"http://h/p:q@r", "http://h/p:q@r"},          // "@" after the authority
      {"user:pw@h/x", "user:pw@h/x"},                // no "//", no authority
      {"://user:pw@h/", "://user:pw@h/"},            // no scheme
      {"1http://user:pw@h/", "1http://user:pw@h/"},  // not a scheme's shape
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RedactPassword(c.Input), c.Shown) << c.Input;
    // The password itself is what the other half of the text hides.
    const std::string password = Password(c.Input);
    if (c.Shown == c.Input) {
      EXPECT_EQ(password, "") << c.Input;
    } else {
      EXPECT_NE(c.Input.find(":" + password + "@"), std::string::npos) << c.Input;
    }
  }
  EXPECT_EQ(Password("https://user:p%40ss%zz@h/"), "p%40ss%zz");
  EXPECT_EQ(Unescape("p%40ss%zz%4"), "p@ss%zz%4");
}

// A blank can stand in a URL that parses, but no request line can carry it.
TEST(CheckSendableTest, ABlankCannotBeSentAsItStands) {
  EXPECT_NO_THROW(CheckSendable("http://h:1/a%20b?q=%20"));
  for (const std::string text : {"http://h:1/a b", "http://h:1/a?b c", "http://u:pw@h:1/a b"}) {
    support::ExpectThrowWithMessage<URLParseError>(
        [&] { CheckSendable(text); }, "parse \"" + RedactPassword(text) + "\": invalid character \" \" in URL");
  }
  EXPECT_THROW(CheckSendable("http://h:1/\x01"), URLParseError);
}

TEST(HostnameAndPortTest, SplitTheHostOfAParsedURL) {
  struct Case {
    std::string Input;
    std::string Hostname;
    std::string Port;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/x", "127.0.0.1", "8080"},
      {"https://example.com/", "example.com", ""},
      {"http://[::1]:9/", "::1", "9"},
      {"http://[fe80::1%25eth0]/", "fe80::1%25eth0", ""},
      {"http://u:p@h:/", "h", ""},
  };
  for (const Case& c : cases) {
    URL parsed = ParseURL(c.Input);
    EXPECT_EQ(Hostname(parsed), c.Hostname) << c.Input;
    EXPECT_EQ(Port(parsed), c.Port) << c.Input;
  }
}

TEST(IsRemoteOrDataTest, AcceptsDataURIsAndHTTPURLsOnly) {
  struct Case {
    std::string Input;
    bool Remote;
  };
  const Case cases[] = {
      {"data:", true},
      {"data:image/png;base64,AAAA", true},
      {"DATA:image/png;base64,AAAA", false},
      {"Data:image/png;base64,AAAA", false},
      {"http://example.com/a.png", true},
      {"https://example.com/a.png", true},
      {"HTTPS://EXAMPLE.COM/A.PNG", true},
      {"HtTp://example.com", true},
      {"http://exa mple.com/a.png", false},
      {"http://example.com/%zz.png", false},
      {"http://example.com/\t.png", false},
      {"ftp://example.com/a.png", false},
      {"file:///tmp/a.png", false},
      {"/tmp/a.png", false},
      {"a.png", false},
      {"C:\\images\\a.png", false},
      {"data", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRemoteOrData(c.Input), c.Remote) << c.Input;
}

}  // namespace
}  // namespace url
