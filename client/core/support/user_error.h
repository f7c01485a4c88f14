#pragma once
// The one error type for what the user sees: a French message they can act on, a short
// machine code, and for service failures the HTTP status and the service's details.
// Operations raise it for the first rule that fails and write nothing; the API boundary
// catches it once and turns it into the reply.

#include <stdexcept>
#include <string>

#include "support/json.h"

namespace vantrel {

class UserError : public std::runtime_error {
 public:
  explicit UserError(std::string message, std::string code = "error", int status = 0,
                     Json details = Json::object())
      : std::runtime_error(std::move(message)),
        code_(std::move(code)),
        status_(status),
        details_(std::move(details)) {}

  const std::string& code() const { return code_; }
  // HTTP status of a service failure; 0 for errors raised by this program.
  int status() const { return status_; }
  const Json& details() const { return details_; }

 private:
  std::string code_;
  int status_;
  Json details_;
};

}  // namespace vantrel
