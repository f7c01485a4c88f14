#pragma once
// What the sync engine tells the interface: the sync state after every change of the
// outbox, conflicts, failures or sync times ("vantrel-sync-state"), and that data changed
// ("vantrel:data-changed").

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "support/json.h"

namespace vantrel {

struct SyncStateEvent {
  std::string schoolId;
  int64_t pending = 0;
  int64_t conflicts = 0;
  int64_t errors = 0;
  std::optional<std::string> lastSyncedAt;
  std::optional<std::string> lastError;
  bool online = true;  // the connectivity flag the interface reported
  // False after a call to the service failed for want of a network, until one succeeds.
  bool serviceReachable = true;

  bool operator==(const SyncStateEvent&) const = default;
};

// The event's detail as the interface receives it.
Json toJson(const SyncStateEvent& event);

struct SyncListener {
  std::function<void(const SyncStateEvent&)> syncState;
  // `scope` is informative only (`manual`, `students`, …).
  std::function<void(const std::string& scope)> dataChanged;
};

}  // namespace vantrel
