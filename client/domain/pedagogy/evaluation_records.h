#pragma once
// The `evaluation` and `grade_entry` records as every pedagogy reader sees them: each field
// with its default, the status labels, the review history, the entries of each evaluation
// and how many marks an evaluation still lacks.
//
// An evaluation is one interrogation, devoir or composition of one course in one period; a
// grade entry is the mark (or absence, or exemption) of one pupil for one evaluation. Pure
// readers over record data (records/accessors.h: camelCase, then snake_case). Archived
// evaluations stay readable but every list and computation leaves them out.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "records/read_view.h"
#include "records/record.h"
#include "students/student_records.h"
#include "support/json.h"

namespace vantrel {

inline constexpr std::string_view kEvaluationRecord = "evaluation";
inline constexpr std::string_view kGradeEntryRecord = "grade_entry";

inline constexpr std::string_view kGradesWrite = "grades.write";
inline constexpr std::string_view kGradesReview = "grades.review";

// Evaluation statuses.
inline constexpr std::string_view kEvaluationDraft = "draft";
inline constexpr std::string_view kEvaluationOpen = "open";
inline constexpr std::string_view kEvaluationReviewed = "reviewed";
inline constexpr std::string_view kEvaluationLocked = "locked";
inline constexpr std::string_view kEvaluationArchived = "archived";

// Entry statuses.
inline constexpr std::string_view kEntryMissing = "missing";
inline constexpr std::string_view kEntryScored = "scored";
inline constexpr std::string_view kEntryAbsent = "absent";
inline constexpr std::string_view kEntryExempt = "exempt";

// Review actions.
inline constexpr std::string_view kReviewSubmitted = "submitted";
inline constexpr std::string_view kReviewLocked = "locked";
inline constexpr std::string_view kReviewUnlocked = "unlocked";

// The author shown for a review event that records none (events written before the acting
// post was recorded, or by a device that did not record it).
inline constexpr std::string_view kUnknownReviewActor = "Poste local";

// One change of an evaluation's review state, as kept in its `reviewEvents`.
struct ReviewEvent {
  std::string id;
  std::string action;  // "submitted", "locked" or "unlocked"
  std::optional<std::string> reason;
  std::string actorLabel;  // the stored label; kUnknownReviewActor when none is stored
  std::string createdAt;   // ISO timestamp

  bool operator==(const ReviewEvent&) const = default;
};

// An `evaluation` record read with its defaults.
struct EvaluationRecord {
  std::string id;
  std::string schoolId;
  std::string schoolYearId;
  std::string courseId;
  std::string periodId;
  std::string evaluationTypeId;
  std::string title;
  std::string occurredOn;
  // The stored maximum mark; none when it is missing, not a number or not > 0, in which case
  // the section's default scale applies (scaleOr).
  std::optional<double> scale;
  int64_t position = 1;  // whole part of the stored position; 1 when missing or below 1
  std::string status;    // "open" when blank
  std::vector<ReviewEvent> reviewEvents;  // oldest first
  int64_t version = 0;

  double scaleOr(double defaultScale) const { return scale ? *scale : defaultScale; }
  bool archived() const { return status == kEvaluationArchived; }
  // Whether marks may be typed on it: "draft" or "open".
  bool takesGrades() const { return status == kEvaluationDraft || status == kEvaluationOpen; }

  bool operator==(const EvaluationRecord&) const = default;
};

EvaluationRecord readEvaluation(const Record& record);

// The review events of an evaluation's data, in stored order. An entry that is not an object
// is left out; `reason` is none when null, absent or blank.
std::vector<ReviewEvent> readReviewEvents(const Json& data);

// A review event as stored in `reviewEvents`: {id, action, reason (null when none),
// actorLabel, createdAt}.
Json reviewEventData(const ReviewEvent& event);

// A `grade_entry` record read with its defaults.
struct GradeEntryRecord {
  std::string id;
  std::string schoolId;
  std::string evaluationId;
  std::string studentId;
  std::string enrollmentId;
  std::string entryStatus;      // "missing" when blank
  std::optional<double> score;  // only for a "scored" entry whose score is a number
  std::string note;             // "" for null
  int64_t version = 0;

  bool entered() const { return entryStatus != kEntryMissing; }

  bool operator==(const GradeEntryRecord&) const = default;
};

GradeEntryRecord readGradeEntry(const Record& record);

// Where an evaluation's status is shown: "reviewed" reads "À valider" on the review screen
// and "Revue" on the course record.
enum class EvaluationStatusPlace { kReview, kCourse };

// "Brouillon", "Saisie ouverte", "À valider" / "Revue", "Verrouillée", "Archivée"; another
// status as stored.
std::string evaluationStatusLabel(std::string_view status, EvaluationStatusPlace place);

// One evaluation's grade entries in record order. The list is shared between the indexes of
// successive views, so bringing the index up to date after a save copies only the lists of
// the evaluations the save touched. Reads as the list itself.
class EvaluationEntries {
 public:
  using List = std::vector<GradeEntryRecord>;

  EvaluationEntries() = default;
  explicit EvaluationEntries(std::shared_ptr<const List> list) : list_(std::move(list)) {}

  const List& list() const { return list_ ? *list_ : kNone; }
  operator const List&() const { return list(); }  // NOLINT(google-explicit-constructor)
  List::const_iterator begin() const { return list().begin(); }
  List::const_iterator end() const { return list().end(); }
  size_t size() const { return list().size(); }
  bool empty() const { return list().empty(); }

 private:
  static const List kNone;
  std::shared_ptr<const List> list_;
};

// The grade entries a view shows, by evaluation id. Read whole once (~430 000 entries on a
// large school), then brought up to date from the records each change wrote: a sheet shown
// after a save reads the saved entries, not the school's.
class EntriesByEvaluation {
 public:
  using Map = std::unordered_map<std::string, EvaluationEntries>;
  using const_iterator = Map::const_iterator;

  const_iterator find(const std::string& evaluationId) const {
    return byEvaluation_.find(evaluationId);
  }
  const_iterator begin() const { return byEvaluation_.begin(); }
  const_iterator end() const { return byEvaluation_.end(); }
  size_t size() const { return byEvaluation_.size(); }
  // The entries of one evaluation; empty when it has none.
  const EvaluationEntries::List& of(const std::string& evaluationId) const;

  // The index of every entry `view` shows, and the index brought from `this` to `view` (null
  // when only a new build can tell).
  static EntriesByEvaluation build(const ReadView& view);
  std::shared_ptr<const EntriesByEvaluation> updatedTo(const ReadView& view) const;

 private:
  class Update;

  Map byEvaluation_;
  RecordSet source_;       // the records indexed, for the next update's diff
  ViewSnapshot snapshot_;  // what the view showed of the entries: scope, refused creations
  // Whether every entry's id is its record's id, so that an entry is found again by the
  // record that wrote it; a school where some differ is read whole at each change.
  bool idsFollowRecords_ = true;
};

// The view's grade entries by evaluation id, in record order; kept while the entries stay
// the same and brought up to date when they change.
std::shared_ptr<const EntriesByEvaluation> entriesByEvaluation(const ReadView& view);

// The non-archived evaluations of a course in a period (of the year too, when one is given),
// in record order. The evaluations are read once per change of them, grouped by period and
// course.
std::vector<EvaluationRecord> periodCourseEvaluations(const ReadView& view,
                                                      std::string_view periodId,
                                                      std::string_view courseId,
                                                      std::string_view yearId = {});

// The active enrollments of a class in a year, in record order: the pupils an evaluation of
// the class expects a mark from. The year's enrollments are read once per change of them,
// grouped by class.
std::vector<EnrollmentRecord> activeClassEnrollments(const ReadView& view, std::string_view yearId,
                                                     std::string_view classId);

// How far an evaluation's marks are, over the pupils of `expected` (the class's active
// enrollments, each pupil once): `entered` counts those with an entry whose status is not
// "missing", `missing` those without one, so entered + missing is the class's size. A
// withdrawn pupil's mark neither counts as entered nor hides the missing mark of a pupil
// still in the class.
struct MarkCounts {
  int64_t entered = 0;
  int64_t missing = 0;

  bool operator==(const MarkCounts&) const = default;
};
MarkCounts markCounts(const std::vector<GradeEntryRecord>& entries,
                      const std::vector<EnrollmentRecord>& expected);

}  // namespace vantrel
