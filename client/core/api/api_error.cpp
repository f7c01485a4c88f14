/*
 * Builds the error for an answer that failed from its status, reason phrase and parsed body. Each
 * of message, code and details is looked up first among the body's own members, then inside its
 * `error` member, through two helpers that treat anything but an object as having no members.
 */
#include "api/api_error.h"

namespace vantrel {
namespace {

// The non-empty text under `key`, else "".
std::string textOf(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The member under `key` when it is an object, else null; the pointer refers into `object`, so it
// is valid only while `object` is.
const Json* objectOf(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found != object.end() && found->is_object() ? &*found : nullptr;
}

}  // namespace

VantrelApiError readApiError(int status, const std::string& statusText, const Json& body) {
  // When `error` is absent or not an object, the nested lookups go to this empty object and give
  // "" and null; being static, `nested` can refer to it safely.
  static const Json kNone = Json::object();
  const Json* nestedObject = objectOf(body, "error");
  const Json& nested = nestedObject ? *nestedObject : kNone;

  std::string message = textOf(body, "message");
  if (message.empty()) message = textOf(nested, "message");
  if (message.empty()) message = statusText;
  if (message.empty()) message = "Requête impossible";

  std::string code = textOf(body, "code");
  if (code.empty()) code = textOf(nested, "code");

  const Json* details = objectOf(body, "details");
  if (!details) details = objectOf(nested, "details");

  return VantrelApiError(status, std::move(code), std::move(message),
                         details ? *details : Json::object());
}

}  // namespace vantrel
