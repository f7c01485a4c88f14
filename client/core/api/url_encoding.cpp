/*
 * Percent-encodes text byte by byte for service addresses. Path segments go through
 * encodeUriComponent and query strings through formEncode, and both share one %XX writer that uses
 * upper-case hex digits.
 */
#include "api/url_encoding.h"

namespace vantrel {
namespace {

bool isAlphanumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Writes the high nibble, then the low one: '/' (0x2F) becomes %2F, and é in UTF-8 (C3 A9) becomes
// %C3%A9.
void appendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

void appendFormEncoded(std::string& out, std::string_view text) {
  for (const unsigned char c : text) {
    if (isAlphanumeric(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      // A literal '+' is not in the kept set and is escaped as %2B, so every '+' in the output
      // stands for a space.
      out += '+';
    } else {
      appendEscaped(out, c);
    }
  }
}

}  // namespace

std::string encodeUriComponent(std::string_view text) {
  static constexpr std::string_view kKept = "-_.!~*'()";
  std::string out;
  out.reserve(text.size());
  for (const unsigned char c : text) {
    if (isAlphanumeric(c) || kKept.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out += '&';
    appendFormEncoded(out, key);
    out += '=';
    appendFormEncoded(out, value);
  }
  return out;
}

}  // namespace vantrel
