/*
 * Parses absolute http and https addresses into WebAddress in one pass. It trims and screens the
 * bytes, splits scheme, authority and rest, and normalises the host: lower case, or IPv6 through
 * inet_pton and inet_ntop. It then resolves the port and refuses any dot segment in the path.
 * origin and serialize rebuild text from these fields and drop the default port, so differently
 * spelled addresses compare equal once serialised.
 */
#include "desktop/web_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace vantrel::desktop {
namespace {

std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// Called only with "http" or "https" after parsing, so anything but https maps to 80.
int defaultPort(std::string_view scheme) {
  return scheme == "https" ? 443 : 80;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// "[…]" in its shortest form, or nullopt when the brackets do not hold an IPv6 address.
std::optional<std::string> ipv6Host(std::string_view bracketed) {
  // The caller passes text that starts with '[' and contains ']' at its end, so one byte off each
  // side leaves the address; inet_ntop then writes the shortest form, e.g. "[0:0:0:0:0:0:0:1]"
  // becomes "[::1]".
  const std::string inner(bracketed.substr(1, bracketed.size() - 2));
  in6_addr address{};
  if (inet_pton(AF_INET6, inner.c_str(), &address) != 1) return std::nullopt;
  char text[INET6_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET6, &address, text, sizeof text)) return std::nullopt;
  return "[" + std::string(text) + "]";
}

bool isNameCharacter(char c) {
  // Only these characters may form a non-bracketed host, so '%', '@' and spaces in a host are
  // refused.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
         c == '~';
}

// A "." or ".." segment, also when its dots are percent-encoded.
bool isDotSegment(std::string_view segment) {
  // Lower-casing first lets "%2E" match as "%2e".
  const std::string folded = lower(segment);
  return folded == "." || folded == ".." || folded == "%2e" || folded == ".%2e" ||
         folded == "%2e." || folded == "%2e%2e";
}

bool hasDotSegment(std::string_view path) {
  size_t start = 0;
  // The <= lets the segment after the last slash be checked too: "/app/.." yields "", "app" and
  // "..", and the last one refuses the address.
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (isDotSegment(path.substr(start, end - start))) return true;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return false;
}

}  // namespace

std::string WebAddress::origin() const {
  std::string result = scheme + "://" + host;
  if (port != defaultPort(scheme)) result += ":" + std::to_string(port);
  return result;
}

std::string WebAddress::serialize() const {
  return origin() + rest;
}

std::optional<WebAddress> parseWebAddress(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // After trimming, any byte up to 0x20, including an inner space, DEL or a backslash refuses
    // the whole address.
    if (byte <= 0x20 || byte == 0x7f || c == '\\') return std::nullopt;
  }

  const size_t schemeEnd = text.find("://");
  // The first "://" ends the scheme; text without it, such as "javascript:alert(1)", is refused.
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  WebAddress address;
  address.scheme = lower(text.substr(0, schemeEnd));
  if (address.scheme != "http" && address.scheme != "https") return std::nullopt;

  std::string_view afterScheme = text.substr(schemeEnd + 3);
  // The authority ends at the first '/', '?' or '#'. With none of them, the whole remainder is the
  // authority and rest stays empty.
  const size_t authorityEnd = afterScheme.find_first_of("/?#");
  const std::string_view authority = afterScheme.substr(0, authorityEnd);
  const std::string_view rest = authorityEnd == std::string_view::npos
                                    ? std::string_view()
                                    : afterScheme.substr(authorityEnd);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view hostPart = authority;
  std::string_view portPart;
  bool hasPort = false;
  if (authority.starts_with("[")) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    hostPart = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      // After ']' only ':' and a port may follow, so "[::1]x" is refused.
      if (after.front() != ':') return std::nullopt;
      hasPort = true;
      portPart = after.substr(1);
    }
    const auto host = ipv6Host(hostPart);
    if (!host) return std::nullopt;
    address.host = *host;
  } else {
    if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
      hostPart = authority.substr(0, colon);
      hasPort = true;
      portPart = authority.substr(colon + 1);
    }
    if (hostPart.empty() || !std::all_of(hostPart.begin(), hostPart.end(), isNameCharacter))
      return std::nullopt;
    address.host = lower(hostPart);
  }

  address.port = defaultPort(address.scheme);
  // "host:" with nothing after the colon means the default port, as browsers read it.
  if (hasPort && !portPart.empty()) {
    // At most five digits keep stoi within int range, and the range check then refuses 0 and
    // 65536.
    if (portPart.size() > 5 ||
        !std::all_of(portPart.begin(), portPart.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    address.port = std::stoi(std::string(portPart));
    if (address.port < 1 || address.port > 65535) return std::nullopt;
  }

  address.rest = rest.starts_with("/") ? std::string(rest) : "/" + std::string(rest);
  // Only the path before any query or fragment is checked for dot segments, so ".." inside a query
  // does not refuse the address.
  const std::string_view path =
      std::string_view(address.rest).substr(0, address.rest.find_first_of("?#"));
  if (hasDotSegment(path)) return std::nullopt;
  return address;
}

}  // namespace vantrel::desktop
