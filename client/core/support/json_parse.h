#pragma once
// Reading JSON that comes from outside the process (request bodies, the service's answers,
// files the user hands in) with a bound on its nesting. The JSON library parses without
// recursion, but writing or copying a value recurses once per level: a document nested a
// hundred thousand deep parses and then overflows the stack. No record of the product nests
// beyond a dozen levels, so refusing deep documents costs nothing legitimate.

#include <string_view>

#include "support/json.h"

namespace vantrel {

// The deepest nesting accepted in a document received from outside: `[]` and `{}` are one
// level, `[[]]` two.
constexpr int kMaxJsonDepth = 64;
// The deepest nesting accepted in the service's answers. An answer wraps a record a level or
// two deeper than the request that carried it did (a change inside a page, the service's
// record inside a conflict), so it has a margin over what requests may have.
constexpr int kMaxAnswerDepth = kMaxJsonDepth + 8;

// True when no object or array of `text` sits deeper than `maxDepth` levels. A scan of the
// brackets outside strings: nothing is built, and ill-formed text is not judged here.
bool jsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// Parses `text` as one JSON document. Returns a discarded value (is_discarded()) when the text
// is not well-formed JSON or nests deeper than `maxDepth`; the deep case is refused by the scan
// above before any value is built. Never raises.
Json parseJsonWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

}  // namespace vantrel
