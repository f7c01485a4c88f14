#pragma once
// Whether the grades of a period, class and course may still change: the period's status and
// the `period_lock` records. This client takes and lifts only course locks; locks of a whole
// period ("all") or of a class arrive through synchronisation and are honoured the same way.
// A lifted lock (with `unlockedAt`) stays as history and never locks anything.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "records/record.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

inline constexpr std::string_view kPeriodLockType = "period_lock";

struct PeriodLock {
  std::string id;
  std::string schoolId;
  std::string periodId;
  std::string scope;    // "all", "class" or "course"
  std::string scopeId;  // the class or course id; ignored for "all"
  std::string lockedAt;
  std::string unlockedAt;  // empty while the lock is active
  std::string unlockReason;
  int64_t version = 0;

  bool active() const { return unlockedAt.empty(); }
  bool operator==(const PeriodLock&) const = default;
};

PeriodLock readPeriodLock(const Record& record);

// Whether an active lock covers this class and course: scope "all"; "class" naming the
// class; "course" naming the course. A blank id never matches.
bool lockCovers(const PeriodLock& lock, std::string_view classId, std::string_view courseId);

// The locks of a period, lifted ones included, in record order.
std::vector<PeriodLock> periodLocks(const ReadView& view, std::string_view periodId);

// The newest active course lock of the period and course by `lockedAt`, or nullopt.
std::optional<PeriodLock> activeCourseLock(const ReadView& view, std::string_view periodId,
                                           std::string_view courseId);

// The period's status as stored ("" for an unknown period).
std::string periodStatus(const ReadView& view, std::string_view periodId);

// Whether a period in this status takes new evaluations and grades: "draft" or "open".
bool periodAcceptsGrades(std::string_view status);

// The lock rule: the period's status is "locked", or an active lock of the period covers the
// class and course. When `classId` is empty the course's class is used, so that a class lock
// is not missed by a caller that holds only the course.
bool isGradeContextLocked(const ReadView& view, std::string_view periodId, std::string_view classId,
                          std::string_view courseId);

enum class GradeContextState {
  kWritable,
  kPeriodClosed,  // the period is neither "draft" nor "open" (an unknown period included)
  kLocked,        // an active lock of the period covers the class or course
};

// The stricter form that saving grades and evaluations applies: the period's status first,
// then the locks (class taken from the course as above).
GradeContextState gradeContextState(const ReadView& view, std::string_view periodId,
                                    std::string_view classId, std::string_view courseId);

// gradeContextState(...) == kWritable.
bool canEditGrades(const ReadView& view, std::string_view periodId, std::string_view classId,
                   std::string_view courseId);

// A new active course lock: new UUID, `schoolId`, `periodId`, scope "course", `scopeId` the
// course, `lockedAt` = `now`, `unlockedAt` null.
RecordChange newCourseLock(std::string_view schoolId, std::string_view periodId,
                           std::string_view courseId, std::string_view now, RandomSource& random);

// The lock lifted: its stored data with `unlockedAt` = `now` and `unlockReason` the trimmed
// reason. The record stays as history; a later lock of the same course is a new record.
RecordChange liftedLock(const Record& lock, std::string_view reason, std::string_view now);

}  // namespace vantrel
