#pragma once
// The RPC binder: method names ("session.login", "posts.save", …) bound to handlers. It is the
// one place where a request's JSON is read: `add<Params>` decodes a method's parameters into
// the struct `Params` through the `fromJson(const Json&, Params&)` declared beside it (in its
// area's protocol header, rpc/<area>_protocol.h) before the handler runs, and a parameter of
// the wrong shape is refused here with one error, never inside a handler.
//
// Replies: {"result": …} with status 200; {"error": {message, code, status, details}} with
// status 400 (invalid params, code "invalid_params", a French message naming the parameter),
// 404 (unknown method, code "unknown_method"), 422 (a UserError: the rule's French message and
// code; `status` is the service's HTTP status for service failures, else 0) or 500 (anything
// else, with the message "Une erreur inattendue est survenue." — the exception's text is not
// shown).
//
// Thread-safe once every method is added: calls may run on several threads at once.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/json.h"

namespace vantrel {

struct RpcReply {
  int status = 200;
  Json body;
};

class RpcBinder {
 public:
  // A handler with its parameters as JSON; it reads them with the readers below so that a
  // wrong shape becomes the binder's invalid-params error. The methods of the local API use
  // add<Params> instead; this form is for decoders themselves.
  using Handler = std::function<Json(const Json& params)>;

  // Adds a method; a second method of the same name is a programmer error (assert).
  void add(const std::string& method, Handler handler);
  // A method whose parameters decode into `Params` (see above); the handler receives them
  // decoded, and a decoding failure (InvalidParams) is the invalid-params reply.
  template <typename Params>
  void add(const std::string& method, std::function<Json(const Params&)> handler) {
    add(method, Handler([handler = std::move(handler)](const Json& json) {
          Params params;
          fromJson(json, params);
          return handler(params);
        }));
  }
  // A method without parameters (any given are ignored).
  void add(const std::string& method, std::function<Json()> handler);
  bool has(const std::string& method) const;

  // `request` is the whole request body: {"method": "…", "params": {…}} (params optional).
  // A body that is not JSON, or nests deeper than kMaxJsonDepth (support/json_parse.h), is
  // refused as invalid params.
  RpcReply call(const std::string& requestBody) const;
  RpcReply call(const std::string& method, const Json& params) const;

 private:
  std::map<std::string, Handler> handlers_;
};

// Raised by the readers below and by the protocol decoders; the binder turns it into the
// invalid-params reply.
struct InvalidParams {
  std::string message;  // French, names the parameter: "Paramètre « pin » invalide."
};

// Reads a parameter, raising InvalidParams when it is missing (unless a default is given) or
// of the wrong type. The protocol decoders are written with them.
std::string textParam(const Json& params, const char* name);
std::string textParam(const Json& params, const char* name, const std::string& fallback);
bool boolParam(const Json& params, const char* name);
bool boolParam(const Json& params, const char* name, bool fallback);
int64_t integerParam(const Json& params, const char* name);
std::vector<std::string> textListParam(const Json& params, const char* name);
const Json& objectParam(const Json& params, const char* name);
std::vector<Json> objectListParam(const Json& params, const char* name);
// A finite number (integer or not).
double numberParam(const Json& params, const char* name);

}  // namespace vantrel
