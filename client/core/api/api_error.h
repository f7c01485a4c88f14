#pragma once
// VantrelApiError: the service answered, with a status outside 200–299.

#include <string>

#include "support/json.h"
#include "support/user_error.h"

namespace vantrel {

// A UserError whose status() is the HTTP status, code() the service's code (possibly empty)
// and details() the service's details (an object, possibly empty).
class VantrelApiError : public UserError {
 public:
  VantrelApiError(int status, std::string code, std::string message, Json details = Json::object())
      : UserError(std::move(message), std::move(code), status, std::move(details)) {}
};

// The error for an answer's status, reason phrase and body. The service writes
// {message, code, details} either at the top level or inside an `error` object; each field is
// taken from the top level, else from `error`. The message falls back to the reason phrase,
// then to "Requête impossible"; the code to ""; the details to {}. `body` is the answer parsed
// as JSON (anything but an object reads as an empty one: an HTML error page, for example).
VantrelApiError readApiError(int status, const std::string& statusText, const Json& body);

}  // namespace vantrel
