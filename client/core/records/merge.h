#pragma once
// The pure functions that fold outbox entries and service answers into a record list.
// Each returns a new value and never changes its inputs; `schoolId` is the open school,
// stamped on every record they build.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "records/outbox.h"
#include "records/record_set.h"

namespace vantrel {

// One entry of the service's change log, as pulled.
struct PulledChange {
  std::string entityType;
  std::string entityId;
  std::string operation = "upsert";  // "upsert" or "delete"
  int64_t version = 0;
  std::string data = "{}";  // compact JSON object text
  std::string clientUpdatedAt;
  std::optional<std::string> mutationId;
};

// Raises UserError("Enregistrement local illisible.", "invalid_record") when malformed.
PulledChange pulledChangeFromJson(const Json& json);

// Adds entries to the outbox: a command replaces the command with its mutationId in place
// or goes last; a mutation replaces the pending mutation of its record in place (keeping
// that one's mutationId and baseVersion), cancels a pending creation when it deletes, or
// goes last unless its mutationId is already queued. So the outbox holds at most one
// unsent mutation per record. Entries sealed as sent are never merged into: a later edit of
// their record goes last as an entry of its own (and a delete then never cancels, since the
// service may know the record).
Outbox mergeIntoOutbox(const Outbox& outbox, const std::vector<OutboxEntryPtr>& entries);

// A sent edit of a record, acknowledged by the service at `version`.
struct AcknowledgedVersion {
  std::string entityType;
  std::string entityId;
  int64_t version = 0;
};

// The edits of those records still waiting in the outbox are based on the acknowledged
// versions from now on. Costs one lookup per outbox entry.
Outbox rebaseAfterAcknowledgement(const Outbox& outbox,
                                  const std::vector<AcknowledgedVersion>& acknowledged);

// Applies the mutations among `entries` over the records (optimistic view); commands are
// skipped.
RecordSet overlayMutations(const std::string& schoolId, const RecordSet& records,
                           const std::vector<OutboxEntryPtr>& entries);

// Overlays all mutations, then the optimistic records of the commands, in outbox order.
RecordSet applyPendingOperations(const std::string& schoolId, const RecordSet& records,
                                 const std::vector<OutboxEntryPtr>& entries);

// Folds records returned by push acknowledgements: unknown pairs are added, known ones
// replaced when the returned version is newer or equal.
RecordSet applyAcknowledgedRecords(const std::string& schoolId, const RecordSet& records,
                                   const std::vector<RecordFields>& returned);

// Folds pulled changes: newer-or-equal versions win, older ones are ignored; a delete
// makes a tombstone carrying the change's data.
RecordSet applyPulledChanges(const std::string& schoolId, const RecordSet& records,
                             const std::vector<PulledChange>& changes);

// Removes the records created by the rejected creations of a sent batch. Returns the input
// set itself (`sameAs` is true) when nothing was removed.
RecordSet dropRejectedCreations(const RecordSet& records,
                                const std::vector<OutboxEntryPtr>& sentBatch,
                                const std::unordered_set<std::string>& rejectedMutationIds);

}  // namespace vantrel
