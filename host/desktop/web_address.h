#pragma once
// A small parser for the web addresses the desktop host compares: absolute http and https URLs
// only. It knows just enough to compare origins and path prefixes safely:
//   - scheme and host are lower-cased; an IPv6 host keeps its brackets and is written in its
//     shortest form ("[0:0::1]" → "[::1]");
//   - the port is the written one or the scheme's default (80, 443), and is omitted from the
//     serialisation when it is the default;
//   - an empty path becomes "/"; the path, query and fragment are otherwise kept as written.
// Anything it cannot read with certainty is refused rather than guessed: other schemes, user
// names or passwords in the address, spaces, control characters and backslashes, and "." or
// ".." path segments (which a browser would fold, so that "/app/../x" would not stay under
// "/app/").

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::desktop {

struct WebAddress {
  std::string scheme;  // "http" or "https"
  std::string host;    // "localhost", "127.0.0.1", "[::1]", "school.example"
  int port = 0;        // always set: the written port or the scheme's default
  std::string rest;    // path (starting with "/"), then query and fragment as written

  // "scheme://host[:port]", the port only when it is not the scheme's default.
  std::string origin() const;
  // The origin followed by `rest`.
  std::string serialize() const;
};

// The parsed address, or nullopt when `text` is not an absolute http(s) address this parser
// reads with certainty. Leading and trailing ASCII whitespace is ignored.
std::optional<WebAddress> parseWebAddress(std::string_view text);

}  // namespace vantrel::desktop
