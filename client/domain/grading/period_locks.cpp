/*
 * Turns `period_lock` records of a ReadView into PeriodLock values and decides whether grades of a
 * period, class and course may change. Each query scans every lock record in the view and keeps
 * those of the period, so answers follow the view at the call and nothing is cached.
 * gradeContextState checks the period's status before the locks, while isGradeContextLocked closes
 * only on status "locked". The two RecordChange builders produce upserts: one creates a course
 * lock, the other rewrites a stored lock with its unlock fields.
 */
#include "grading/period_locks.h"

#include "grading/stored_values.h"
#include "records/accessors.h"
#include "support/text.h"

namespace vantrel {
namespace {

// Gives "" for a blank course id or a missing course, so the caller ends up with a blank class,
// which no class lock matches.
std::string courseClassId(const ReadView& view, std::string_view courseId) {
  if (courseId.empty()) return "";
  const RecordPtr course = view.record("course", courseId);
  return course ? dataText(*course, {"classId"}) : "";
}

bool anyActiveLockCovers(const ReadView& view, std::string_view periodId, std::string_view classId,
                         std::string_view courseId) {
  // A class id passed by the caller wins over the course's own class.
  const std::string effectiveClass =
      classId.empty() ? courseClassId(view, courseId) : std::string(classId);
  for (const PeriodLock& lock : periodLocks(view, periodId)) {
    if (lock.active() && lockCovers(lock, effectiveClass, courseId)) return true;
  }
  return false;
}

}  // namespace

// id and schoolId come from the record itself, not from its data, so an "id" inside the data is
// not read here.
PeriodLock readPeriodLock(const Record& record) {
  const Json data = record.parsedData();
  PeriodLock lock;
  lock.id = std::string(record.entityId());
  lock.schoolId = std::string(record.schoolId());
  lock.periodId = fieldText(data, {"periodId"});
  lock.scope = fieldText(data, {"scope"});
  lock.scopeId = fieldText(data, {"scopeId"});
  lock.lockedAt = fieldText(data, {"lockedAt"});
  lock.unlockedAt = fieldText(data, {"unlockedAt"});
  lock.unlockReason = fieldText(data, {"unlockReason"});
  lock.version = record.version();
  return lock;
}

bool lockCovers(const PeriodLock& lock, std::string_view classId, std::string_view courseId) {
  // Scope "all" matches even with a blank scopeId; an unknown scope matches nothing. Example:
  // scope "class", scopeId "c1", classId "" gives false.
  if (lock.scope == "all") return true;
  if (lock.scopeId.empty()) return false;
  if (lock.scope == "class") return lock.scopeId == classId;
  if (lock.scope == "course") return lock.scopeId == courseId;
  return false;
}

std::vector<PeriodLock> periodLocks(const ReadView& view, std::string_view periodId) {
  std::vector<PeriodLock> locks;
  if (periodId.empty()) return locks;
  // Every lock of every period is parsed before the period filter, so the cost grows with all lock
  // records in the view.
  for (const RecordPtr& record : view.records(kPeriodLockType)) {
    PeriodLock lock = readPeriodLock(*record);
    if (lock.periodId == periodId) locks.push_back(std::move(lock));
  }
  return locks;
}

std::optional<PeriodLock> activeCourseLock(const ReadView& view, std::string_view periodId,
                                           std::string_view courseId) {
  std::optional<PeriodLock> newest;
  if (courseId.empty()) return newest;
  for (PeriodLock& lock : periodLocks(view, periodId)) {
    // Lifted locks and locks of scope "all" or "class" are skipped even when they cover the
    // course.
    if (!lock.active() || lock.scope != "course" || lock.scopeId != courseId) continue;
    // ISO time stamps of one format order as texts.
    if (!newest || lock.lockedAt > newest->lockedAt) newest = std::move(lock);
  }
  return newest;
}

std::string periodStatus(const ReadView& view, std::string_view periodId) {
  if (periodId.empty()) return "";
  const RecordPtr period = view.record("period", periodId);
  return period ? dataText(*period, {"status"}) : "";
}

bool periodAcceptsGrades(std::string_view status) {
  return status == "draft" || status == "open";
}

bool isGradeContextLocked(const ReadView& view, std::string_view periodId, std::string_view classId,
                          std::string_view courseId) {
  // A period whose status is none of "locked", "draft" or "open" is not locked here unless a lock
  // covers it, yet gradeContextState reports it as kPeriodClosed.
  return periodStatus(view, periodId) == "locked" ||
         anyActiveLockCovers(view, periodId, classId, courseId);
}

GradeContextState gradeContextState(const ReadView& view, std::string_view periodId,
                                    std::string_view classId, std::string_view courseId) {
  // An unknown period has status "", so it is closed and its locks are never read.
  if (!periodAcceptsGrades(periodStatus(view, periodId))) return GradeContextState::kPeriodClosed;
  if (anyActiveLockCovers(view, periodId, classId, courseId)) return GradeContextState::kLocked;
  return GradeContextState::kWritable;
}

bool canEditGrades(const ReadView& view, std::string_view periodId, std::string_view classId,
                   std::string_view courseId) {
  return gradeContextState(view, periodId, classId, courseId) == GradeContextState::kWritable;
}

RecordChange newCourseLock(std::string_view schoolId, std::string_view periodId,
                           std::string_view courseId, std::string_view now, RandomSource& random) {
  // The same id is both the data's "id" and the change's entity id.
  const std::string id = newUuid(random);
  Json data{{"id", id},
            {"schoolId", schoolId},
            {"periodId", periodId},
            {"scope", "course"},
            {"scopeId", courseId},
            {"lockedAt", now},
            {"unlockedAt", nullptr}};
  return RecordChange{std::string(kPeriodLockType), id, "upsert", std::move(data)};
}

RecordChange liftedLock(const Record& lock, std::string_view reason, std::string_view now) {
  Json data = lock.parsedData();
  // All other stored fields are kept, so scope, scopeId and lockedAt survive as history.
  overwrite(data, "unlockedAt", std::string(now));
  overwrite(data, "unlockReason", trimmed(reason));
  return RecordChange{std::string(kPeriodLockType), std::string(lock.entityId()), "upsert",
                      std::move(data)};
}

}  // namespace vantrel
