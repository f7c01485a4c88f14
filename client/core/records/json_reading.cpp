/*
 * Reads typed fields of a stored record's JSON, throwing a UserError tagged "invalid_record" when
 * a field has the wrong type.
 */
#include "records/json_reading.h"

#include "support/user_error.h"

namespace vantrel {

void invalidRecord() {
  throw UserError("Enregistrement local illisible.", "invalid_record");
}

std::optional<std::string> optionalTextField(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  // Absent and null give nullopt, but any other non-string value throws.
  if (!it->is_string()) invalidRecord();
  return it->get<std::string>();
}

// Absent or null reads as "".
std::string textField(const Json& json, const char* key) {
  return optionalTextField(json, key).value_or("");
}

std::string requiredTextField(const Json& json, const char* key) {
  auto text = optionalTextField(json, key);
  if (!text) invalidRecord();
  return *text;
}

int64_t integerField(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return 0;
  // Absent or null gives 0, while a float or text value throws.
  if (!it->is_number_integer()) invalidRecord();
  return it->get<int64_t>();
}

}  // namespace vantrel
