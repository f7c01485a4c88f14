#pragma once
// A damaged local database set aside: never deleted, renamed beside itself with a time stamp
// (its -wal and -shm with it), and what can still be read of its unsent changes, listed for
// the user in a text file next to it. OfflineStateStore::setAsideDamaged does the moving; this
// header holds what it answers and the read-only readers it uses.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {

// One outbox entry found in a damaged copy.
struct UnsentChange {
  std::string schoolId;
  std::string mutationId;
  std::string kind;      // see unsentKind()
  std::string entityId;  // the record's, or the command's aggregate
  std::string clientUpdatedAt;
};

// How many unsent changes of one kind.
struct UnsentKindCount {
  std::string kind;
  int64_t count = 0;

  bool operator==(const UnsentKindCount&) const = default;
};

struct DamagedCopy {
  std::filesystem::path keptFile;    // the damaged database under its new name
  std::filesystem::path reportFile;  // the list of its unsent changes; empty if not written
  // Whether its outbox could be read to the end; `unsent` holds what was read before a fault.
  bool changesReadable = false;
  std::vector<UnsentChange> unsent;

  // The kinds of `unsent`, most frequent first (equal counts by kind).
  std::vector<UnsentKindCount> kinds() const;
};

inline constexpr const char* kNotDamaged =
    "Le fichier de données locales n’est pas endommagé : rien n’a été déplacé.";

// Whether `file` is a damaged database: opened read-only it is not a database, or its quick
// integrity check finds a fault. Never writes to the file. Raises the store's UserErrors for
// anything else (another window, unavailable).
bool isDamagedDatabase(const std::filesystem::path& file);

// The outbox entries of every school in the database `file`, read through a read-only
// connection, in school and queue order, as far as they can be read.
DamagedCopy readUnsentChanges(const std::filesystem::path& file);

// The text file's content: where the copy is, whether its changes could be read, how many of
// each kind, and one line per change. French, for the user and the assistance.
std::string unsentChangesReport(const DamagedCopy& copy, const std::string& setAsideAt);

}  // namespace vantrel
