/*
 * Decides which records a post limited to some sections (grading profile identifiers) may see.
 * SectionScope builds chained id sets from the section ids and the live records. Classes of those
 * sections lead to their enrollments, students, courses and teachers, then to evaluations, fee
 * assignments and payments, and keeps judges any record by its type and the references it names.
 * filterToSections applies a one-shot scope to a list. SectionScopeFilter keeps a scope and cached
 * per-record verdicts across successive RecordSet snapshots under a mutex, and rebuilds the scope
 * only when a record of a linking type changes. An empty section list filters nothing.
 */
#include "access/section_scope.h"

#include <algorithm>
#include <map>

namespace vantrel {
namespace {

// Only these six types feed the id sets; a change to a record of any other type leaves the scope
// unchanged.
constexpr std::string_view kLinkTypes[] = {"class",      "student_enrollment",     "course",
                                           "evaluation", "student_fee_assignment", "payment"};

}  // namespace

bool SectionScope::shapesScope(std::string_view entityType) {
  return std::find(std::begin(kLinkTypes), std::end(kLinkTypes), entityType) !=
         std::end(kLinkTypes);
}

SectionScope::SectionScope(const std::vector<std::string>& sectionIds,
                           const std::vector<RecordPtr>& records) {
  for (const auto& id : sectionIds) sections_.insert(id);
  // Live records are grouped by type so that build can ask for one type at a time, as the
  // RecordSet overload does.
  std::map<std::string_view, std::vector<RecordPtr>> live;
  for (const auto& record : records) {
    if (!record->isTombstone() && shapesScope(record->entityType())) {
      live[record->entityType()].push_back(record);
    }
  }
  build([&](std::string_view type) {
    auto it = live.find(type);
    return it == live.end() ? std::vector<RecordPtr>() : it->second;
  });
}

SectionScope::SectionScope(const std::vector<std::string>& sectionIds, const RecordSet& records) {
  for (const auto& id : sectionIds) sections_.insert(id);
  build([&](std::string_view type) {
    std::vector<RecordPtr> live = records.ofType(type);
    std::erase_if(live, [](const RecordPtr& record) { return record->isTombstone(); });
    return live;
  });
}

// The order of these loops matters. Enrollments and courses test classes_, evaluations test
// courses_, fee assignments test students_ and enrollments_, and payments test feeAssignments_, so
// each set must be filled before the loop that reads it.
void SectionScope::build(
    const std::function<std::vector<RecordPtr>(std::string_view)>& liveOfType) {
  for (const auto& record : liveOfType("class")) {
    const std::string section = readReferences(*record).gradingProfileId;
    if (!section.empty() && has(sections_, section)) classes_.emplace(record->entityId());
  }
  for (const auto& record : liveOfType("student_enrollment")) {
    const RecordReferences refs = readReferences(*record);
    // Every enrolled student is recorded here, in scope or not; admits uses this set to tell a
    // student with no enrollment anywhere.
    if (!refs.studentId.empty()) enrolledStudents_.insert(refs.studentId);
    if (refs.classId.empty() || !has(classes_, refs.classId)) continue;
    enrollments_.emplace(record->entityId());
    if (!refs.studentId.empty()) students_.insert(refs.studentId);
  }
  for (const auto& record : liveOfType("course")) {
    const RecordReferences refs = readReferences(*record);
    // Every teacher who gives any course is recorded, so admits can spot a teacher with no course
    // anywhere.
    if (!refs.teacherId.empty()) teachingTeachers_.insert(refs.teacherId);
    if (refs.classId.empty() || !has(classes_, refs.classId)) continue;
    courses_.emplace(record->entityId());
    if (!refs.teacherId.empty()) teachers_.insert(refs.teacherId);
  }
  for (const auto& record : liveOfType("evaluation")) {
    const std::string course = readReferences(*record).courseId;
    if (!course.empty() && has(courses_, course)) evaluations_.emplace(record->entityId());
  }
  for (const auto& record : liveOfType("student_fee_assignment")) {
    if (linksInScope("student_fee_assignment", readReferences(*record))) {
      feeAssignments_.emplace(record->entityId());
    }
  }
  for (const auto& record : liveOfType("payment")) {
    if (linksInScope("payment", readReferences(*record))) payments_.emplace(record->entityId());
  }
}

// Judges a linking record by the links it names rather than by its own id, so the same test serves
// records that are not in the sets yet.
bool SectionScope::linksInScope(std::string_view type, const RecordReferences& refs) const {
  const auto named = [](const IdSet& set, const std::string& reference) {
    return !reference.empty() && has(set, reference);
  };
  if (type == "class") return named(sections_, refs.gradingProfileId);
  if (type == "student_enrollment" || type == "course") return named(classes_, refs.classId);
  if (type == "evaluation") return named(courses_, refs.courseId);
  if (type == "student_fee_assignment") {
    // A fee assignment that names no enrollment passes on its student alone.
    return named(students_, refs.studentId) &&
           (refs.enrollmentId.empty() || has(enrollments_, refs.enrollmentId));
  }
  if (type == "payment") {
    if (!named(students_, refs.studentId)) return false;
    // An allocation that names no assignment does not point to one in scope either.
    const auto& targets = refs.allocationAssignmentIds;
    // A payment without an allocation list passes on its student alone; a list that is present
    // needs every assignment id it holds in scope.
    return !targets || std::all_of(targets->begin(), targets->end(),
                                   [&](const std::string& id) { return has(feeAssignments_, id); });
  }
  return false;
}

// Linking types are judged by their links. A student who is not enrolled anywhere, or a teacher
// who gives no course anywhere, is admitted outright. Everything else falls back to keeps.
bool SectionScope::admits(std::string_view type, std::string_view id,
                          const RecordReferences& refs) const {
  if (shapesScope(type)) return linksInScope(type, refs);
  if (type == "student" && !has(enrolledStudents_, id)) return true;
  if (type == "teacher" && !has(teachingTeachers_, id)) return true;
  return keeps(type, id, refs);
}

void SectionScope::include(std::string_view type, std::string_view id,
                           const RecordReferences& refs) {
  // Adds a record just admitted to the sets without a rebuild. An enrollment or a course also
  // marks its student or teacher in both the scoped set and the set of everyone enrolled or
  // teaching.
  if (type == "class") classes_.emplace(id);
  if (type == "student_enrollment") {
    enrollments_.emplace(id);
    if (!refs.studentId.empty()) {
      students_.insert(refs.studentId);
      enrolledStudents_.insert(refs.studentId);
    }
  }
  if (type == "course") {
    courses_.emplace(id);
    if (!refs.teacherId.empty()) {
      teachers_.insert(refs.teacherId);
      teachingTeachers_.insert(refs.teacherId);
    }
  }
  if (type == "evaluation") evaluations_.emplace(id);
  if (type == "student_fee_assignment") feeAssignments_.emplace(id);
  if (type == "payment") payments_.emplace(id);
}

bool SectionScope::keeps(const Record& record) const {
  return keeps(record.entityType(), record.entityId(), readReferences(record));
}

bool SectionScope::keeps(std::string_view type, std::string_view id,
                         const RecordReferences& refs) const {
  // Absent references never rule a record out; present ones must lie in scope.
  const auto inScope = [](const IdSet& set, const std::string& reference) {
    return reference.empty() || has(set, reference);
  };

  // 1. Holiday records belong to exactly one section.
  if (type.starts_with("holiday_")) {
    // A holiday record naming no section is never shown.
    return !refs.gradingProfileId.empty() && has(sections_, refs.gradingProfileId);
  }

  // 2. What belongs to the whole school, or to a teacher of other sections.
  if (type == "expense" && refs.classId.empty() && refs.gradingProfileId.empty()) return false;
  if (type == "generated_document" && refs.studentId.empty() && refs.classId.empty() &&
      refs.gradingProfileId.empty()) {
    return false;
  }
  // A record naming a teacher outside the scope is refused before any type rule is applied.
  if (!inScope(teachers_, refs.teacherId)) return false;

  // 3. The records that make the sets, and those tied to classes or courses.
  if (type == "class") return has(classes_, id);
  if (type == "student") return has(students_, id);
  if (type == "teacher") return has(teachers_, id);
  if (type == "course") return has(courses_, id);
  if (type == "evaluation") return has(evaluations_, id);
  if (type == "student_fee_assignment") return has(feeAssignments_, id);
  if (type == "payment") return has(payments_, id);
  if (type == "grading_profile") return has(sections_, id);
  if (type == "fee_plan" || type == "class_fee_plan") {
    // When a classIds list is present it takes precedence over classId, and any one scoped class
    // suffices.
    if (refs.classIds.empty()) return !refs.classId.empty() && has(classes_, refs.classId);
    return std::any_of(refs.classIds.begin(), refs.classIds.end(),
                       [&](const std::string& classId) { return has(classes_, classId); });
  }
  if (type == "period_lock") {
    // A period lock with scope "all" is always visible. "class" looks the scope id up among
    // classes, and any other scope value is looked up among courses.
    if (refs.scope == "all") return true;
    if (refs.scope == "class") return has(classes_, refs.scopeId);
    return has(courses_, refs.scopeId);
  }

  // 4. Anything else, by the links it names.
  return inScope(payments_, refs.paymentId) && inScope(classes_, refs.classId) &&
         inScope(students_, refs.studentId) && inScope(courses_, refs.courseId) &&
         inScope(evaluations_, refs.evaluationId) && inScope(sections_, refs.gradingProfileId);
}

std::vector<RecordPtr> filterToSections(const std::vector<RecordPtr>& records,
                                        const std::vector<std::string>& sectionIds) {
  // With no sections the input comes back unchanged. Otherwise the scope is built from these same
  // records, so references to records outside the list count as out of scope.
  if (sectionIds.empty()) return records;
  const SectionScope scope(sectionIds, records);
  std::vector<RecordPtr> kept;
  for (const auto& record : records) {
    if (scope.keeps(*record)) kept.push_back(record);
  }
  return kept;
}

// --- SectionScopeFilter ---------------------------------------------------------------------

SectionScopeFilter::SectionScopeFilter(std::vector<std::string> sectionIds)
    : sectionIds_(std::move(sectionIds)) {}

void SectionScopeFilter::moveTo(const RecordSet& all) const {
  // The same snapshot as last time reuses the scope and every cached verdict.
  if (scope_ && snapshot_.sameAs(all)) return;
  bool reshaped = !scope_;
  if (scope_) {
    // The first callback receives records of the new set and drops the cached verdict of the
    // snapshot record each one replaces. The second drops the verdict of a record that has gone. A
    // record of a linking type in either callback forces a rebuild.
    RecordSet::diff(
        snapshot_, all,
        [&](const RecordPtr& record, bool) {
          if (SectionScope::shapesScope(record->entityType())) reshaped = true;
          const RecordPtr replaced = snapshot_.find(record->entityType(), record->entityId());
          if (replaced && replaced != record) verdicts_.erase(replaced.get());
        },
        [&](const RecordPtr& record) {
          if (SectionScope::shapesScope(record->entityType())) reshaped = true;
          verdicts_.erase(record.get());
        });
  }
  if (reshaped) {
    // A changed linking record can move many other records in or out of scope, so all verdicts are
    // discarded along with the old scope.
    verdicts_.clear();
    scope_ = std::make_unique<const SectionScope>(sectionIds_, all);
  }
  // The snapshot is updated only after the comparison, which needs the previous one.
  snapshot_ = all;
}

bool SectionScopeFilter::keeps(const RecordPtr& record) const {
  // Verdicts are keyed by the record's address and stored together with the record pointer. The
  // first call computes the verdict; later calls return it. scope_ must already exist, which
  // moveTo ensures before filter calls this.
  auto [it, added] = verdicts_.try_emplace(record.get());
  if (added) it->second = {record, scope_->keeps(*record)};
  return it->second.kept;
}

std::vector<RecordPtr> SectionScopeFilter::filter(std::string_view, std::vector<RecordPtr> records,
                                                  const RecordSet& all) const {
  // Without sections nothing is filtered and the lock is never taken.
  if (sectionIds_.empty()) return records;
  // The lock serialises access to the scope, snapshot and verdict cache, which these const methods
  // change.
  std::lock_guard lock(mutex_);
  moveTo(all);
  std::erase_if(records, [&](const RecordPtr& record) { return !keeps(record); });
  return records;
}

}  // namespace vantrel
