#pragma once
// A refusal of the service: HTTP status, short code, French message and details, sent as
// the body {message, code, details}.

#include <stdexcept>
#include <string>

#include "support/json.h"

namespace vantrel::service {

class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string code, std::string message, Json details = Json::object())
      : std::runtime_error(std::move(message)),
        status_(status),
        code_(std::move(code)),
        details_(std::move(details)) {}
  int status() const { return status_; }
  const std::string& code() const { return code_; }
  const Json& details() const { return details_; }

 private:
  int status_;
  std::string code_;
  Json details_;
};

}  // namespace vantrel::service
