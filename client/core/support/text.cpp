/*
 * Works on UTF-8 text by decoding code points with ICU's U8_NEXT. Trimming drops Unicode white
 * space and the byte-order mark at both ends, and counting tallies code points. The e-mail test
 * and the join work on plain bytes.
 */
#include "support/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace vantrel {

namespace {

bool isBlank(UChar32 c) {
  return u_isUWhiteSpace(c) || c == 0xFEFF;
}

}  // namespace

std::string trimmed(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  int32_t end = 0;
  bool seenText = false;
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 c;
    // U8_NEXT moves `at` past one code point. An ill-formed sequence yields a negative value,
    // which isBlank does not accept, so those bytes are kept as text.
    U8_NEXT(bytes, at, length, c);
    if (isBlank(c)) continue;
    if (!seenText) begin = start;
    seenText = true;
    // `end` is the byte just after the last non-blank code point, so trailing blanks fall outside
    // the substring.
    end = at;
  }
  return seenText ? std::string(text.substr(begin, end - begin)) : std::string();
}

size_t characterCount(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  size_t count = 0;
  // Each U8_NEXT step counts once: "Éa" is three bytes but two steps.
  for (int32_t at = 0; at < length; ++count) {
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
  }
  return count;
}

bool looksLikeEmail(std::string_view text) {
  const std::string address = trimmed(text);
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  if (std::any_of(address.begin(), address.end(), blank)) return false;
  const size_t at = address.find('@');
  if (at == std::string::npos || at == 0) return false;
  // A dot after the "@" with something on both sides of it.
  const size_t dot = address.find('.', at + 2);
  return dot != std::string::npos && dot + 1 < address.size();
}

std::string joinedWith(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

}  // namespace vantrel
