#pragma once
// The service's answer to one pushed batch, and what it does to the offline state. The
// application is a pure function beside the merge functions: the flush only locks, sends,
// applies the answer and stores the result.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/offline_state.h"
#include "records/outbox.h"
#include "records/record.h"
#include "support/json.h"

namespace vantrel {

// One batch's answer, decoded.
struct PushAnswer {
  struct Acknowledged {
    std::string mutationId;
    std::optional<int64_t> version;     // the record's version after a mutation
    std::optional<int64_t> cursor;      // the change-log position the service gave it
    std::vector<RecordFields> records;  // the records as the service now holds them
  };
  struct Rejected {
    std::string mutationId;
    std::string code;
  };
  struct Conflicted {
    std::string mutationId;
    std::string entityType;
    std::string entityId;
    std::optional<RecordFields> server;  // the record as the service holds it
  };

  std::vector<Acknowledged> acknowledged;
  std::vector<Rejected> rejected;
  std::vector<Conflicted> conflicts;

  // True when the service said nothing about any entry of the batch.
  bool empty() const { return acknowledged.empty() && rejected.empty() && conflicts.empty(); }
};

// Reads {acknowledged, rejected, conflicts}: a missing list reads as empty, a missing text as
// "". Raises UserError("Enregistrement local illisible.", "invalid_record") when a returned
// or conflicting record is malformed.
PushAnswer pushAnswerFromJson(const Json& json);

// What applying an answer needs besides the state.
struct PushContext {
  std::string schoolId;  // the open school, stamped on the returned records
  std::string now;       // when the new failures and conflicts were detected
  // Whether the cursor may move over our own acknowledged positions. False for a post limited
  // to sections: its writes may revoke records, so it always pulls them.
  bool followCursor = true;
  std::function<std::string()> newConflictId;  // the id of a conflict met for the first time
};

// The state after the answer to `batch` (the entries sent, as they were sent), from the
// state `before` (which may hold edits made while the batch was out):
// - an acknowledged entry leaves the outbox, with its conflict and failure; the records the
//   service returned replace the optimistic ones, except where an edit still waits in the
//   outbox (it stays visible over them); later edits of an acknowledged record are based on
//   the version the service gave it;
// - a rejected entry of the batch leaves the outbox as a failure, unsealed (a rejected
//   creation takes its record with it); a rejection of an entry not in the batch is ignored;
// - a conflict is recorded, replacing the one of the same mutation (keeping its id), with
//   the local payload when the mutation was in the batch;
// - the cursor moves over the acknowledged positions that directly follow it (the change log
//   positions of our own changes, already folded), when the context allows it.
// The sync bookkeeping (errors, retry, times) is returned as it was.
OfflineState applyPushAnswer(const OfflineState& before, const std::vector<OutboxEntryPtr>& batch,
                             const PushAnswer& answer, const PushContext& context);

}  // namespace vantrel
