/*
 * Maps method names to handlers and turns a request body into an RpcReply: the body is parsed, its
 * method and params are checked, the handler runs, and its result or the exception it throws
 * becomes an HTTP status and an error object. The outcomes are 200 with "result", 400
 * invalid_params, 404 unknown_method, 422 for a UserError and 500 for anything else. The parameter
 * readers further down are what the area decoders call. They throw InvalidParams, which call turns
 * into a 400 with the reader's message, and they treat absent and null the same way.
 */
#include "rpc/rpc_binder.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "support/json_parse.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

constexpr const char* kInvalidRequestMessage = "Requête invalide.";
constexpr const char* kUnexpectedMessage = "Une erreur inattendue est survenue.";

// Every error reply has the same four keys; the service status stays 0 and the details stay empty
// unless a UserError supplies them.
RpcReply errorReply(int httpStatus, const std::string& message, const std::string& code,
                    int serviceStatus = 0, Json details = Json::object()) {
  return RpcReply{httpStatus, Json{{"error",
                                    {{"message", message},
                                     {"code", code},
                                     {"status", serviceStatus},
                                     {"details", std::move(details)}}}}};
}

RpcReply invalidParams(const std::string& message) {
  return errorReply(400, message, "invalid_params");
}

// The wording is compared verbatim by the protocol tests and shown to the user, so these texts
// must not change casually.
InvalidParams missing(const char* name) {
  return {std::string("Paramètre « ") + name + " » manquant."};
}

InvalidParams invalid(const char* name) {
  return {std::string("Paramètre « ") + name + " » invalide."};
}

// The parameter, or null when it is absent or null (both read as "not given").
const Json* given(const Json& params, const char* name) {
  // When params is not an object, every reader sees "not given", so a required parameter is
  // reported as missing and nothing is indexed into a non-object.
  if (!params.is_object()) return nullptr;
  const auto found = params.find(name);
  if (found == params.end() || found->is_null()) return nullptr;
  return &*found;
}

}  // namespace

void RpcBinder::add(const std::string& method, Handler handler) {
  // emplace keeps the first handler for a duplicate name; the assert exists only in builds without
  // NDEBUG, so elsewhere a second add is simply ignored.
  [[maybe_unused]] const bool added = handlers_.emplace(method, std::move(handler)).second;
  assert(added && "an RPC method is added twice");
}

void RpcBinder::add(const std::string& method, std::function<Json()> handler) {
  // Wraps a handler with no arguments so that it takes the params and discards them; any params
  // object is accepted.
  add(method, Handler([handler = std::move(handler)](const Json&) { return handler(); }));
}

bool RpcBinder::has(const std::string& method) const {
  return handlers_.count(method) > 0;
}

RpcReply RpcBinder::call(const std::string& requestBody) const {
  const Json request = parseJsonWithin(requestBody);
  if (!request.is_object()) return invalidParams(kInvalidRequestMessage);
  const auto method = request.find("method");
  if (method == request.end() || !method->is_string()) {
    return invalidParams(kInvalidRequestMessage);
  }
  const auto params = request.find("params");
  // Missing or null params become an empty object, so a method whose parameters all have fallbacks
  // can be called without them.
  if (params == request.end() || params->is_null()) {
    return call(method->get<std::string>(), Json::object());
  }
  return call(method->get<std::string>(), *params);
}

RpcReply RpcBinder::call(const std::string& method, const Json& params) const {
  const auto handler = handlers_.find(method);
  if (handler == handlers_.end()) {
    return errorReply(404, "Méthode « " + method + " » inconnue.", "unknown_method");
  }
  // A params value that is an array, a string or a number is refused before the handler runs.
  if (!params.is_object() && !params.is_null()) return invalidParams(kInvalidRequestMessage);
  try {
    return RpcReply{200,
                    Json{{"result", handler->second(params.is_null() ? Json::object() : params)}}};
  } catch (const InvalidParams& error) {
    return invalidParams(error.message);
  } catch (const UserError& error) {
    // A UserError brings its own code, service status and details, and they are passed through
    // with a 422.
    return errorReply(422, error.what(), error.code(), error.status(), error.details());
  } catch (...) {
    // The text of an unexpected failure is not for the user, and may quote data.
    return errorReply(500, kUnexpectedMessage, "unexpected_error");
  }
}

std::string textParam(const Json& params, const char* name) {
  const Json* value = given(params, name);
  if (!value) throw missing(name);
  if (!value->is_string()) throw invalid(name);
  return value->get<std::string>();
}

std::string textParam(const Json& params, const char* name, const std::string& fallback) {
  const Json* value = given(params, name);
  if (!value) return fallback;
  if (!value->is_string()) throw invalid(name);
  return value->get<std::string>();
}

bool boolParam(const Json& params, const char* name) {
  const Json* value = given(params, name);
  if (!value) throw missing(name);
  if (!value->is_boolean()) throw invalid(name);
  return value->get<bool>();
}

bool boolParam(const Json& params, const char* name, bool fallback) {
  const Json* value = given(params, name);
  if (!value) return fallback;
  if (!value->is_boolean()) throw invalid(name);
  return value->get<bool>();
}

int64_t integerParam(const Json& params, const char* name) {
  const Json* value = given(params, name);
  if (!value) throw missing(name);
  // A value above the int64 maximum, such as 2^63, is refused rather than wrapped to a negative
  // number; a float such as 2.0 is neither unsigned nor integer and falls to the invalid branch.
  if (value->is_number_unsigned()) {
    if (value->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
      throw invalid(name);
    }
    return static_cast<int64_t>(value->get<uint64_t>());
  }
  if (!value->is_number_integer()) throw invalid(name);
  return value->get<int64_t>();
}

std::vector<std::string> textListParam(const Json& params, const char* name) {
  const Json* value = given(params, name);
  if (!value) throw missing(name);
  if (!value->is_array()) throw invalid(name);
  std::vector<std::string> texts;
  texts.reserve(value->size());
  for (const Json& item : *value) {
    // A single item of the wrong type refuses the whole list, and the message names the list, not
    // the item.
    if (!item.is_string()) throw invalid(name);
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// The reference returned points into params, so it is valid only while the caller's params are
// alive.
const Json& objectParam(const Json& params, const char* name) {
  const Json* value = given(params, name);
  if (!value) throw missing(name);
  if (!value->is_object()) throw invalid(name);
  return *value;
}

std::vector<Json> objectListParam(const Json& params, const char* name) {
  const Json* value = given(params, name);
  if (!value) throw missing(name);
  if (!value->is_array()) throw invalid(name);
  std::vector<Json> objects;
  objects.reserve(value->size());
  for (const Json& item : *value) {
    if (!item.is_object()) throw invalid(name);
    objects.push_back(item);
  }
  return objects;
}

double numberParam(const Json& params, const char* name) {
  const Json* value = given(params, name);
  if (!value) throw missing(name);
  // Integers and floats are both accepted and read as a double; a string such as "12" is refused,
  // and so is any value that does not read as a finite number.
  if (!value->is_number() || !std::isfinite(value->get<double>())) throw invalid(name);
  return value->get<double>();
}

}  // namespace vantrel
