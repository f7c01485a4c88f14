#pragma once
// The refusal both school-life planners raise for the first failed rule: a UserError with the
// rule's French message and code.

#include <string>
#include <string_view>

#include "support/user_error.h"

namespace vantrel {

[[noreturn]] inline void refuseSchoolLife(std::string_view message,
                                          std::string_view code = "invalid") {
  throw UserError(std::string(message), std::string(code));
}

}  // namespace vantrel
