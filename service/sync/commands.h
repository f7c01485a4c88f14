#pragma once
// Commands: operations the service carries out itself (recording a payment…), sent through
// push like mutations. Each command type is registered with the permissions that allow it and
// a handler; the handler reads and writes records through its context, inside the push's
// transaction, and returns the command's result for the caller.

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "access/effective_permissions.h"
#include "sync/change_log_writer.h"

namespace vantrel::service {

// Thrown by a handler to refuse the command with a rejection code; what it wrote is undone.
struct CommandRejected : std::runtime_error {
  explicit CommandRejected(const std::string& code) : std::runtime_error(code), code(code) {}
  std::string code;
};

// Thrown by a handler when the record it acts on moved on since the command was prepared;
// answered as a conflict carrying that record. What the handler wrote is undone.
struct CommandConflict : std::runtime_error {
  CommandConflict(std::string entityType, std::string entityId)
      : std::runtime_error("conflict"),
        entityType(std::move(entityType)),
        entityId(std::move(entityId)) {}
  std::string entityType, entityId;
};

// What a handler is given: the command as sent and the school's records.
class CommandContext {
 public:
  // `updatedAt`: the command's time (as sent, else the service's clock).
  CommandContext(ChangeLogWriter& writer, const Json& operation, std::string updatedAt,
                 const std::optional<ActivePostContext>& post);

  const std::string& mutationId() const { return mutationId_; }
  const std::string& aggregateId() const { return aggregateId_; }
  int64_t baseVersion() const { return baseVersion_; }
  const Json& payload() const { return payload_; }
  const std::string& clientUpdatedAt() const { return clientUpdatedAt_; }
  // The caller's active post; nullopt while the school is being founded.
  const std::optional<ActivePostContext>& post() const { return post_; }

  // The stored record, tombstones included.
  std::optional<Json> record(const std::string& type, const std::string& id);
  // Stores a record (version + 1) and logs it; returns the stored record.
  Json put(const std::string& type, const std::string& id, const Json& data);
  Json remove(const std::string& type, const std::string& id);

  // The records written, latest version of each, for the acknowledgement.
  Json writtenRecords() const;

  // Each record written: as it was stored before the command (null when new) and as it is now.
  struct Change {
    Json before;
    Json after;
  };
  const std::vector<Change>& changes() const { return written_; }

 private:
  // The stored record before this command first wrote it; null when new or already kept.
  Json recordBefore(const std::string& type, const std::string& id);
  void remember(Json before, Json record);

  ChangeLogWriter& writer_;
  const std::optional<ActivePostContext>& post_;
  std::string mutationId_, aggregateId_, clientUpdatedAt_;
  int64_t baseVersion_ = 0;
  Json payload_;
  std::vector<Change> written_;
};

struct CommandDefinition {
  // Permissions that allow a post to run the command (any one suffices); none: the Direction's.
  std::vector<std::string> permissions;
  // Returns the command's result; throws CommandRejected or CommandConflict to refuse.
  std::function<Json(CommandContext&)> handler;
};

class CommandRegistry {
 public:
  // Registers a command type; registering one twice is a programming error.
  void add(const std::string& commandType, CommandDefinition definition);
  const CommandDefinition* find(const std::string& commandType) const;
  // Whether the post may run the command.
  static bool allows(const CommandDefinition& definition, const ActivePostContext& post);

 private:
  std::map<std::string, CommandDefinition, std::less<>> definitions_;
};

}  // namespace vantrel::service
