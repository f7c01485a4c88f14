/*
 * Turns a sync state event into the JSON detail the interface receives. Every key is always
 * present, and an absent optional text is written as null rather than left out.
 */
#include "sync/sync_events.h"

namespace vantrel {

Json toJson(const SyncStateEvent& event) {
  auto optional = [](const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
  };
  return Json{{"schoolId", event.schoolId},
              {"pending", event.pending},
              {"conflicts", event.conflicts},
              {"errors", event.errors},
              {"lastSyncedAt", optional(event.lastSyncedAt)},
              {"lastError", optional(event.lastError)},
              {"online", event.online},
              {"serviceReachable", event.serviceReachable}};
}

}  // namespace vantrel
