#pragma once
// How many attempts (guesses of a password or a code, requests for a message) a subject may
// make within a window of time. Counts that must hold across every instance of the service
// (an account, an e-mail address) are kept in the database; the counts per client address
// are kept in this process, where losing them on a restart is harmless.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "storage/sql.h"

namespace vantrel::service {

struct AttemptWindow {
  int maxAttempts = 0;
  int64_t seconds = 0;  // the window starts with its first attempt
};

// Takes one attempt of `subject` for `kind` ("sign_in", "reset_code", …) when the current
// window has one left, and returns whether it did. The check and the count are one statement,
// so that two instances of the service cannot both take the last attempt. Expired counts of
// every kind are deleted now and then.
bool takeStoredAttempt(SqlConnection& sql, std::string_view kind, const std::string& subject,
                       const AttemptWindow& window, int64_t nowSeconds);
// Forgets the attempts of `subject` for `kind` (after a success).
void clearStoredAttempts(SqlConnection& sql, std::string_view kind, const std::string& subject);

// The same rule for client addresses, in memory. An empty address (a caller inside this
// process) is never limited. Thread-safe.
class AddressAttemptLimit {
 public:
  explicit AddressAttemptLimit(AttemptWindow window) : window_(window) {}

  bool take(const std::string& address, int64_t nowSeconds);
  // Gives back an attempt taken by `address`: a success is not held against it.
  void giveBack(const std::string& address);

 private:
  struct Count {
    int attempts = 0;
    int64_t windowEnd = 0;
  };
  // Drops the counts whose window has ended; past kMaxAddresses live ones, all of them (only
  // a caller with that many addresses fills it, and a limit per address cannot stop it). At
  // most once a second.
  void prune(int64_t nowSeconds);

  static constexpr size_t kMaxAddresses = 100000;
  const AttemptWindow window_;
  std::mutex mutex_;
  std::map<std::string, Count> counts_;
  int64_t lastPrune_ = 0;
};

}  // namespace vantrel::service
