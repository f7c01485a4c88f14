#include "auth/attempt_limits.h"

#include <atomic>

namespace vantrel::service {

bool takeStoredAttempt(SqlConnection& sql, std::string_view kind, const std::string& subject,
                       const AttemptWindow& window, int64_t nowSeconds) {
  // The table stays small: rows live as long as their window; one call in a hundred sweeps.
  static std::atomic<unsigned> calls{0};
  if (calls.fetch_add(1) % 100 == 0)
    sql.run("DELETE FROM attempt_counts WHERE window_end <= $1", {nowSeconds});
  // A new window when the last one has ended; else one more attempt, unless none is left
  // (then the row is left alone and no row counts as changed).
  const int64_t changed = sql.run(
      "INSERT INTO attempt_counts (kind, subject, attempts, window_end) VALUES ($1, $2, 1, $3) "
      "ON CONFLICT (kind, subject) DO UPDATE SET "
      "attempts = CASE WHEN attempt_counts.window_end <= $4 THEN 1 "
      "ELSE attempt_counts.attempts + 1 END, "
      "window_end = CASE WHEN attempt_counts.window_end <= $4 THEN $3 "
      "ELSE attempt_counts.window_end END "
      "WHERE attempt_counts.window_end <= $4 OR attempt_counts.attempts < $5",
      {std::string(kind), subject, nowSeconds + window.seconds, nowSeconds,
       int64_t(window.maxAttempts)});
  return changed > 0;
}

void clearStoredAttempts(SqlConnection& sql, std::string_view kind, const std::string& subject) {
  sql.run("DELETE FROM attempt_counts WHERE kind = $1 AND subject = $2",
          {std::string(kind), subject});
}

bool AddressAttemptLimit::take(const std::string& address, int64_t nowSeconds) {
  if (address.empty()) return true;
  std::lock_guard lock(mutex_);
  if (counts_.size() >= kMaxAddresses / 2) prune(nowSeconds);
  Count& count = counts_[address];
  if (count.windowEnd <= nowSeconds) count = {0, nowSeconds + window_.seconds};
  if (count.attempts >= window_.maxAttempts) return false;
  ++count.attempts;
  return true;
}

void AddressAttemptLimit::giveBack(const std::string& address) {
  if (address.empty()) return;
  std::lock_guard lock(mutex_);
  auto found = counts_.find(address);
  if (found != counts_.end() && found->second.attempts > 0) --found->second.attempts;
}

void AddressAttemptLimit::prune(int64_t nowSeconds) {
  if (nowSeconds == lastPrune_) return;
  lastPrune_ = nowSeconds;
  std::erase_if(counts_, [&](const auto& entry) { return entry.second.windowEnd <= nowSeconds; });
  if (counts_.size() >= kMaxAddresses) counts_.clear();
}

}  // namespace vantrel::service
