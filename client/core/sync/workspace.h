#pragma once
// The open school as screens see it: its records (the service's, with the pending local
// changes applied), the pull cursor, the selected year and the sync counters. Immutable: every
// change makes a new workspace, so a reader holding one never sees a half-applied batch.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "records/record_set.h"

namespace vantrel {

struct Workspace {
  std::string schoolId;
  int64_t cursor = 0;
  RecordSet records;
  std::optional<std::string> selectedYearId;
  int64_t pendingSync = 0;  // outbox length
  // The records come from the local copy rather than a fresh answer of the service, or
  // include optimistic changes.
  bool loadedFromSnapshot = false;
};

using WorkspacePtr = std::shared_ptr<const Workspace>;

}  // namespace vantrel
