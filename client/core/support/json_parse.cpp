#include "support/json_parse.h"

namespace vantrel {

bool jsonDepthWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    const char c = *at++;
    if (c == '"') {
      // Skips the string, escapes included; an unterminated one is left to the parser.
      while (at != end && *at != '"') at += (*at == '\\' && end - at > 1) ? 2 : 1;
      if (at != end) ++at;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

Json parseJsonWithin(std::string_view text, int maxDepth) {
  if (!jsonDepthWithin(text, maxDepth)) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace vantrel
