#pragma once
// What a post limited to some sections (grading profiles) sees of the school's records.
//
// The sections decide which classes are in scope; from them follow, link by link, the
// enrollments and students, the courses and teachers, the evaluations, the fee assignments
// and the payments in scope (`SectionScope`). Each record is then kept or dropped by the
// first of four rules (`SectionScope::keeps`). Records that name none of these links (the
// school, school years, posts, roles, templates) stay visible to every post.
//
// Every reference is read with the camelCase → snake_case fallback; only live records (no
// deletedAt) make the in-scope sets, while the rules apply to every record given.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "access/record_references.h"
#include "records/read_view.h"
#include "records/record_set.h"

namespace vantrel {

// The records of `records` visible to a post limited to `sectionIds`, in their order.
// With no section identifiers, `records` unchanged.
std::vector<RecordPtr> filterToSections(const std::vector<RecordPtr>& records,
                                        const std::vector<std::string>& sectionIds);

// The in-scope sets of one record list for some sections. Immutable once built, so it may
// be read from any thread.
class SectionScope {
 public:
  SectionScope(const std::vector<std::string>& sectionIds, const std::vector<RecordPtr>& records);
  SectionScope(const std::vector<std::string>& sectionIds, const RecordSet& records);

  // Whether a post limited to the sections sees this record.
  bool keeps(const Record& record) const;
  bool keeps(std::string_view entityType, std::string_view entityId,
             const RecordReferences& references) const;

  // Whether a post limited to the sections may write a record as it is (the stored record
  // before a change, or the record as the change would store it). The rules of `keeps`,
  // except that a record that makes the sets is judged by the links it names rather than by
  // the sets it is already in (a class by its section, an enrollment or a course by its
  // class, an evaluation by its course, a fee assignment by its pupil and enrollment, a
  // payment by its pupil and allocations), and that a pupil no enrollment of the school
  // names, or a teacher no course names, belongs to no section and may be written by any.
  bool admits(std::string_view entityType, std::string_view entityId,
              const RecordReferences& references) const;
  // Grows the sets with a record written since they were built (a class created in the
  // same push makes its enrollments admissible). Not thread-safe: for a scope of one's own.
  void include(std::string_view entityType, std::string_view entityId,
               const RecordReferences& references);

  // The entity types whose records make the in-scope sets: a change to any other type
  // leaves the sets as they are.
  static bool shapesScope(std::string_view entityType);

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  using IdSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

  // `liveOfType` gives the live records of one type.
  void build(const std::function<std::vector<RecordPtr>(std::string_view)>& liveOfType);
  static bool has(const IdSet& set, std::string_view id) { return set.find(id) != set.end(); }
  // Whether a record of a type that makes the sets names links in scope (class → section,
  // enrollment and course → class, …); false for other types.
  bool linksInScope(std::string_view entityType, const RecordReferences& references) const;

  IdSet sections_;
  IdSet classes_;
  IdSet enrollments_;
  IdSet students_;
  IdSet courses_;
  IdSet teachers_;
  IdSet evaluations_;
  IdSet feeAssignments_;
  IdSet payments_;
  IdSet enrolledStudents_;  // named by a live enrollment of any section
  IdSet teachingTeachers_;  // named by a live course of any section
};

// Narrows a read view to the records a post limited to some sections may see.
//
// A school may hold 300 000 records, and screens read the same types again and again, so
// the work is kept between calls. The in-scope sets are built for one snapshot of the
// records and serve the next as long as no class, enrollment, course, evaluation, fee
// assignment or payment changed in between (found by RecordSet::diff, which costs what the
// edits touched). Each record's verdict is kept while the sets stay the same: records are
// immutable, so a verdict holds until the record is replaced. Verdicts cost some 50 bytes
// per record judged and are dropped whenever the sets change.
//
// Safe to call from several threads: calls share one cache and take turns on it.
class SectionScopeFilter : public ScopeFilter {
 public:
  // An empty list filters nothing.
  explicit SectionScopeFilter(std::vector<std::string> sectionIds);

  // `records` must be records of `all`.
  std::vector<RecordPtr> filter(std::string_view entityType, std::vector<RecordPtr> records,
                                const RecordSet& all) const override;

  const std::vector<std::string>& sectionIds() const { return sectionIds_; }

 private:
  struct Verdict {
    RecordPtr record;  // holds the record, so that its address names it while kept here
    bool kept = false;
  };

  // Brings the sets and verdicts to `all`. Called with mutex_ held.
  void moveTo(const RecordSet& all) const;
  bool keeps(const RecordPtr& record) const;

  std::vector<std::string> sectionIds_;
  mutable std::mutex mutex_;
  mutable RecordSet snapshot_;  // the records the sets and verdicts stand for
  mutable std::unique_ptr<const SectionScope> scope_;
  mutable std::unordered_map<const Record*, Verdict> verdicts_;
};

}  // namespace vantrel
