#include "support/text.h"

#include <array>

namespace vantrel {

namespace {

// The length of the blank that starts at `at` (0 when none).
size_t blankAt(std::string_view text, size_t at) {
  static constexpr std::array<std::string_view, 3> kWideBlanks = {"\u00A0", "\u202F", "\uFEFF"};
  const char c = text[at];
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
  for (std::string_view blank : kWideBlanks) {
    if (text.substr(at, blank.size()) == blank) return blank.size();
  }
  return 0;
}

// The length of the blank that ends just before `end` (0 when none).
size_t blankBefore(std::string_view text, size_t end) {
  for (size_t length = 1; length <= 3 && length <= end; ++length) {
    if (blankAt(text, end - length) == length) return length;
  }
  return 0;
}

}  // namespace

std::string trimmed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end) {
    const size_t length = blankAt(text, begin);
    if (length == 0) break;
    begin += length;
  }
  while (end > begin) {
    const size_t length = blankBefore(text, end);
    if (length == 0) break;
    end -= length;
  }
  return std::string(text.substr(begin, end - begin));
}

size_t characterCount(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace vantrel
