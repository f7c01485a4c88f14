#pragma once
// The one way the client core reaches the network: send a request, get the answer. The
// service client is written against this interface so that the sync engine runs against the
// real service over HTTP and, for failure cases, against a transport that fails on cue.

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "support/user_error.h"

namespace vantrel {

// Header names compare without case, as HTTP says; setting a header replaces any other
// spelling of the same name.
struct HeaderNameLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
  }
};
using HttpHeaders = std::map<std::string, std::string, HeaderNameLess>;

struct HttpRequest {
  std::string method;  // "GET", "POST", "PATCH", …
  // The full address, already encoded: scheme, host, optional port, path and query.
  std::string url;
  HttpHeaders headers;
  std::string body;
};

struct HttpResponse {
  int status = 0;
  std::string statusText;  // the reason phrase as received; may be empty
  HttpHeaders headers;     // a repeated header arrives joined with ", "
  std::string body;
};

// No answer arrived: the address could not be resolved or reached, the connection was refused,
// cut or timed out, or the service's certificate could not be verified. Distinct from an
// answer with an error status (VantrelApiError); the sync engine retries after it.
class NetworkError : public UserError {
 public:
  // `message` is for the user; `cause` names the underlying failure for diagnostics and never
  // holds a header, a body or a token.
  NetworkError(std::string message, std::string cause)
      : UserError(std::move(message), "network_error"), cause_(std::move(cause)) {}
  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends the request and returns the answer whatever its status. Raises NetworkError when no
  // answer arrives. Implementations say which threads may call.
  virtual HttpResponse send(const HttpRequest& request) = 0;
};

}  // namespace vantrel
