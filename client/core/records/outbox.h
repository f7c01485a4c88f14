#pragma once
// Pending local changes and what the service said about them: outbox entries (mutations
// and commands), failures (rejected entries) and conflicts (entries refused because the
// record had moved on).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/record.h"
#include "support/json.h"

namespace vantrel {

// One outbox entry. It is a command exactly when `commandType` is set; otherwise it is a
// mutation of one record.
struct OutboxEntry {
  std::string mutationId;
  int64_t baseVersion = 0;  // 0 for a creation
  std::string clientUpdatedAt;

  // Mutation fields.
  std::string entityType;
  std::string entityId;
  std::string operation = "upsert";  // "upsert" or "delete"
  Json data = Json::object();        // full new data for an upsert; {} for a delete

  // Command fields.
  std::optional<std::string> commandType;
  std::string aggregateId;
  Json payload = Json::object();
  std::optional<Record> optimisticRecord;

  // Sealed: sent at least once without a conclusive answer (in flight, or its answer lost).
  // The service may have applied it, so it is never changed again: a later edit of the same
  // record is queued as an entry of its own. Kept locally only, never sent.
  bool sent = false;

  bool isCommand() const { return commandType.has_value(); }
  bool isMutation() const { return !isCommand(); }
  bool isDelete() const { return operation == "delete"; }
  // A never-synced creation: an upsert on version 0.
  bool isCreation() const { return isMutation() && operation == "upsert" && baseVersion == 0; }

  bool operator==(const OutboxEntry&) const = default;
};

// Entries are shared between successive outboxes and never changed once made.
using OutboxEntryPtr = std::shared_ptr<const OutboxEntry>;
using Outbox = std::vector<OutboxEntryPtr>;

// Shares an entry; `data` and `payload` that are not objects become {}.
OutboxEntryPtr makeEntry(OutboxEntry entry);

struct Failure {
  std::string mutationId;
  std::string code;
  std::string detectedAt;
  OutboxEntry operation;  // the rejected entry as it was sent

  bool operator==(const Failure&) const = default;
};

struct Conflict {
  std::string id;  // kept when the same mutation conflicts again
  std::string mutationId;
  std::string entityType;
  std::string entityId;
  Json localPayload = Json::object();
  Json serverPayload = Json::object();
  int64_t serverVersion = 0;
  std::string detectedAt;
  bool hasLocalMutation = false;
  std::optional<Record> server;

  bool operator==(const Conflict&) const = default;
};

// The entry as stored locally (with "sent" when sealed).
Json toJson(const OutboxEntry& entry);
// The entry as pushed to the service.
Json toWireJson(const OutboxEntry& entry);
// A copy sealed as sent.
OutboxEntryPtr sealed(const OutboxEntryPtr& entry);
// Raises UserError("Enregistrement local illisible.", "invalid_record") on a malformed entry.
OutboxEntry outboxEntryFromJson(const Json& json);
Json toJson(const Failure& failure);
Failure failureFromJson(const Json& json);
Json toJson(const Conflict& conflict);
Conflict conflictFromJson(const Json& json);

}  // namespace vantrel
