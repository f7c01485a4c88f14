#pragma once
// What the pedagogy planners share to refuse a request: the UserError of the first failed rule,
// and a record of the open school looked up by an id the page sent (none for a blank id, an
// unknown one or another school's).

#include <string>
#include <string_view>

#include "records/accessors.h"
#include "records/read_view.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {

[[noreturn]] inline void refuse(std::string_view message, std::string_view code = "invalid") {
  throw UserError(std::string(message), std::string(code));
}

inline RecordPtr schoolRecord(const ReadView& view, std::string_view type,
                              std::string_view schoolId, std::string_view id) {
  if (trimmed(id).empty()) return nullptr;
  RecordPtr record = view.record(type, trimmed(id));
  return record && inSchool(*record, schoolId) ? record : nullptr;
}

}  // namespace vantrel
