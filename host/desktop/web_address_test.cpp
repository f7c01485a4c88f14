/*
 * Table tests for parseWebAddress: one table lists accepted inputs with their expected
 * serialisation and origin, the other lists inputs that must be refused.
 */
#include "desktop/web_address.h"

#include <gtest/gtest.h>

namespace vantrel::desktop {
namespace web_address_test {

TEST(WebAddress, ReadsAndNormalisesWhatItAccepts) {
  struct Case {
    const char* text;
    const char* serialized;
    const char* origin;
  };
  // Rows cover case folding of scheme and host but not path, dropped default ports, an empty port
  // after the colon, IPv6 shortening, trimmed whitespace and percent-encoding kept as written.
  const Case cases[] = {
      {"https://school.example/app/", "https://school.example/app/", "https://school.example"},
      {"HTTPS://School.Example:443/App/?q=1#top", "https://school.example/App/?q=1#top",
       "https://school.example"},
      {"https://school.example", "https://school.example/", "https://school.example"},
      {"https://school.example?x", "https://school.example/?x", "https://school.example"},
      {"http://localhost:80/app/", "http://localhost/app/", "http://localhost"},
      {"http://localhost:/app/", "http://localhost/app/", "http://localhost"},
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/a", "http://127.0.0.1:8080"},
      {"http://[::1]:8080/app/", "http://[::1]:8080/app/", "http://[::1]:8080"},
      {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/", "http://[::1]"},
      {"  https://school.example/app/\n", "https://school.example/app/", "https://school.example"},
      {"https://school.example/a%20b/", "https://school.example/a%20b/", "https://school.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto address = parseWebAddress(c.text);
    // ASSERT stops this case before the optional is dereferenced.
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->serialize(), c.serialized);
    EXPECT_EQ(address->origin(), c.origin);
  }
}

TEST(WebAddress, RefusesWhatItCannotReadWithCertainty) {
  // Refusals cover missing or foreign schemes, empty hosts, user info, spaces and backslashes,
  // ports that are zero, too large or not digits, malformed brackets, and dot segments, including
  // percent-encoded ones in mixed case.
  for (const char* text : {
           "",
           "school.example/app/",
           "/app/",
           "ftp://school.example/",
           "file:///etc/passwd",
           "javascript:alert(1)",
           "https://",
           "https:///app/",
           "https://user:pw@school.example/",
           "https://school.example@evil.example/",
           "https://school example/",
           "https://school.example/a b",
           "https://school.example\\@evil.example/",
           "https://school.example:0/",
           "https://school.example:65536/",
           "https://school.example:8a/",
           "http://[::1/",
           "http://[::1]x/",
           "http://[not-ipv6]/",
           "https://school.example/app/../evil",
           "https://school.example/app/%2e%2E/evil",
           "https://school.example/./app/",
           "https://school.example/app/..",
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseWebAddress(text).has_value());
  }
}

}  // namespace web_address_test
}  // namespace vantrel::desktop
