#pragma once
// Lenient readers of the service's sync answers (push acknowledgements, pulled pages): a
// field that is missing or of another type reads as empty, so that an answer with a field
// this version does not know still applies what it can.

#include "support/json.h"

namespace vantrel {

// The array under `name`, or an empty array.
const Json& answerList(const Json& answer, const char* name);
// The text under `field`, or "".
std::string answerText(const Json& item, const char* field);

}  // namespace vantrel
