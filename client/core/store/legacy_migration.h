#pragma once
// Carries the data an older version of the program kept for a school (a snapshot, its
// outbox and its conflicts, under separate keys) into an offline state, the first time the
// school is opened with no offline state of its own.

#include <optional>
#include <string>

#include "records/offline_state.h"
#include "store/local_values.h"
#include "store/offline_state_store.h"
#include "support/clock.h"

namespace vantrel {

// Keys of the older data of a school.
std::string legacySnapshotKey(const std::string& schoolId);
std::string legacyOutboxKey(const std::string& schoolId);
std::string legacyConflictsKey(const std::string& schoolId);
std::string selectedYearKey(const std::string& schoolId);

// When an older snapshot exists (the account's old snapshot table first, else the local
// value), writes the offline state built from it with the older outbox, conflicts and
// selected year, removes the snapshot, outbox and conflicts keys (the selected-year key
// stays), and returns the state. Returns nullopt when there is nothing to migrate. Items of
// the older data that cannot be read are skipped. Raises the store's write errors.
std::optional<OfflineState> migrateLegacyState(OfflineStateStore& store, ValueStore& localValues,
                                               const std::string& accountId,
                                               const std::string& schoolId, const Clock& clock);

}  // namespace vantrel
