#pragma once
// An HTTP server whose connections are bounded in time and in bytes.
//
// The HTTP library serves each connection on one worker of a fixed pool and bounds only each
// wait for bytes (its read time-out): a client that sends one byte of its request every few
// seconds keeps its worker for as long as it likes, and a handful of such clients hold every
// worker while the other requests queue. This server reads its connections itself, through a
// stream that gives each request a deadline (its request line and headers within
// `headDeadline` of their start, its body at a minimum rate after that) and a budget of bytes
// (the head's, then the body's that a pre-routing handler allows), and ends the connection
// once either runs out.

#include <httplib.h>

#include "http/connection_limits.h"

namespace vantrel::service {

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(ConnectionLimits limits = {});

  // For handlers running on the worker that serves the request (the pre-routing handler, the
  // routes, the error handler); no effect elsewhere.
  //
  // Lets the request's body take up to `bytes` as sent on the connection (chunk framing
  // included), and time at the minimum rate for them. A request is allowed no body until a
  // handler calls this; reading past the allowance fails, and the connection ends after the
  // answer.
  static void allowBody(size_t bytes);
  // True when the request being served tried to send more body than was allowed.
  static bool bodyExceeded();
  // Ends the connection after this answer, reading and dropping what the client still sends
  // for a moment first so that it reads the answer rather than a reset (a refused request
  // whose body was never read).
  static void closeAfterAnswer();

 private:
  bool process_and_close_socket(socket_t sock) override;

  ConnectionLimits limits_;
};

}  // namespace vantrel::service
