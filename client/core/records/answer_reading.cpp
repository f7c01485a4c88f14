/*
 * Reads sync answers leniently, giving an empty array or "" when a field is missing or has another
 * type.
 */
#include "records/answer_reading.h"

namespace vantrel {

const Json& answerList(const Json& answer, const char* name) {
  // A static empty array lets a reference be returned when the field is missing.
  static const Json kEmpty = Json::array();
  auto it = answer.find(name);
  return it != answer.end() && it->is_array() ? *it : kEmpty;
}

std::string answerText(const Json& item, const char* field) {
  auto it = item.find(field);
  return it != item.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace vantrel
