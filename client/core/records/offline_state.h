#pragma once
// The unit of local persistence: everything one account keeps of one school on this
// device — records, outbox, conflicts, failures, the pull cursor and sync bookkeeping.

#include <optional>
#include <string>
#include <vector>

#include "records/outbox.h"
#include "records/record_set.h"
#include "support/clock.h"
#include "support/json.h"

namespace vantrel {

inline constexpr int kOfflineStateSchemaVersion = 2;
inline constexpr const char* kAnonymousAccount = "anonymous";

struct OfflineState {
  int schemaVersion = kOfflineStateSchemaVersion;
  std::string accountId;
  std::string schoolId;
  int64_t cursor = 0;  // never decreases
  RecordSet records;   // service records with the pending outbox applied over them
  Outbox outbox;       // submission order
  std::vector<Conflict> conflicts;
  std::vector<Failure> failures;
  std::optional<std::string> selectedYearId;
  std::string savedAt;
  std::optional<std::string> lastSyncedAt;
  std::optional<std::string> lastSyncError;
  int retryAttempt = 0;
  std::optional<std::string> nextRetryAt;

  // "<accountId>:<schoolId>", the key the state is stored under.
  std::string storageKey() const { return accountId + ":" + schoolId; }
};

// What a new state may take over from older data.
struct OfflineStateSeed {
  int64_t cursor = 0;
  RecordSet records;
  Outbox outbox;
  std::vector<Conflict> conflicts;
  std::optional<std::string> selectedYearId;
};

// A state with the defaults of a new one, taking cursor (clamped to ≥ 0), records, outbox,
// conflicts and selected year from the seed. Failures always start empty.
OfflineState newOfflineState(const std::string& accountId, const std::string& schoolId,
                             const OfflineStateSeed& seed, const Clock& clock);

// The state as one JSON object (schemaVersion 2): the export and backup format.
Json toJson(const OfflineState& state);
// Reads that object back. Raises UserError("Enregistrement local illisible.",
// "invalid_record") when it is not an offline state.
OfflineState offlineStateFromJson(const Json& json);

}  // namespace vantrel
