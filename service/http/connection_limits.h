#pragma once
// How long and how much one connection of the service may take (see GuardedServer).

#include <chrono>
#include <cstddef>

namespace vantrel::service {

struct ConnectionLimits {
  // Worker threads: connections served at once; the others wait for a free worker.
  size_t workers = 32;
  // The request line and headers, from the moment the request starts.
  std::chrono::milliseconds headDeadline{10'000};
  // Any one wait for the client's bytes, and for room to write an answer.
  std::chrono::milliseconds readTimeout{5'000};
  std::chrono::milliseconds writeTimeout{5'000};
  // An idle connection between requests.
  std::chrono::milliseconds keepAliveTimeout{5'000};
  // The request line and headers together.
  size_t maxHeadBytes = 64u << 10;
  // A body is read within headDeadline plus its allowed size at this rate: low enough for a
  // school on a mobile link of a few kilobytes a second (a push of a hundred records is some
  // 100 KB); a large body is only allowed to a signed-in caller.
  size_t minBodyBytesPerSecond = 2u << 10;
};

}  // namespace vantrel::service
