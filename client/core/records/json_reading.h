#pragma once
// Readers for the JSON forms of records, outbox entries and offline states. A value of the
// wrong type raises UserError("Enregistrement local illisible.", "invalid_record").

#include <cstdint>
#include <optional>
#include <string>

#include "support/json.h"

namespace vantrel {

[[noreturn]] void invalidRecord();
// The text under `key`; nullopt when absent or null.
std::optional<std::string> optionalTextField(const Json& json, const char* key);
// The text under `key`; "" when absent or null.
std::string textField(const Json& json, const char* key);
// The text under `key`; absent or null is invalid.
std::string requiredTextField(const Json& json, const char* key);
// The integer under `key`; 0 when absent or null.
int64_t integerField(const Json& json, const char* key);

}  // namespace vantrel
