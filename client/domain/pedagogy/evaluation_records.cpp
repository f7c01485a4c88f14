/*
 * Turns stored evaluation and grade-entry records into typed rows with defaults. It also serves
 * cached indexes over a ReadView: entries grouped by evaluation, a year's evaluations by period
 * and course, and a year's active enrollments by class. Each index is obtained through
 * view.derived under a key and the record types it depends on. The entries index can also be
 * carried forward by EntriesByEvaluation::updatedTo, which diffs the record set it was built from
 * against the new view and replays removals and writes through Update. updatedTo returns nullptr
 * whenever only a fresh build can be relied on. markCounts compares an evaluation's entries with
 * the enrollments expected to have one.
 */
#include "pedagogy/evaluation_records.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>

#include "records/accessors.h"
#include "records/derived_values.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

// Takes the text by value so it can be returned without another copy when it is not empty.
std::string textOr(std::string text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

// Same rule as readClassPeriod: 3.9 reads as 3, and a missing, non-finite or sub-1 value reads as
// 1.
int64_t positionOf(const Json& data) {
  const double position = fieldNumber(data, {"position"});
  if (!std::isfinite(position) || position < 1) return 1;
  return static_cast<int64_t>(std::floor(position));
}

}  // namespace

// A missing or non-array field gives no events, and non-object items are skipped. An empty reason
// stays unset, and a blank actor becomes kUnknownReviewActor.
std::vector<ReviewEvent> readReviewEvents(const Json& data) {
  std::vector<ReviewEvent> events;
  const std::optional<Json> stored = dataValue(data, {"reviewEvents"});
  if (!stored || !stored->is_array()) return events;
  for (const Json& item : *stored) {
    if (!item.is_object()) continue;
    ReviewEvent event;
    event.id = fieldText(item, {"id"});
    event.action = fieldText(item, {"action"});
    const std::string reason = fieldText(item, {"reason"});
    if (!reason.empty()) event.reason = reason;
    event.actorLabel = textOr(fieldText(item, {"actorLabel"}), kUnknownReviewActor);
    event.createdAt = fieldText(item, {"createdAt"});
    events.push_back(std::move(event));
  }
  return events;
}

// Writes the keys readReviewEvents reads back, with an unset reason stored as JSON null.
Json reviewEventData(const ReviewEvent& event) {
  return Json{{"id", event.id},
              {"action", event.action},
              {"reason", event.reason ? Json(*event.reason) : Json(nullptr)},
              {"actorLabel", event.actorLabel},
              {"createdAt", event.createdAt}};
}

// The id and school fall back to the record's own. The scale keeps the struct default unless the
// stored one is finite and positive, and a blank status reads as open. The version comes from the
// record, not its data.
EvaluationRecord readEvaluation(const Record& record) {
  const Json data = record.parsedData();
  EvaluationRecord evaluation;
  evaluation.id = textOr(fieldText(data, {"id"}), record.entityId());
  evaluation.schoolId = textOr(fieldText(data, {"schoolId"}), record.schoolId());
  evaluation.schoolYearId = fieldText(data, {"schoolYearId"});
  evaluation.courseId = fieldText(data, {"courseId"});
  evaluation.periodId = fieldText(data, {"periodId"});
  evaluation.evaluationTypeId = fieldText(data, {"evaluationTypeId"});
  evaluation.title = fieldText(data, {"title"});
  evaluation.occurredOn = fieldText(data, {"occurredOn"});
  const double scale = fieldNumber(data, {"scale"});
  if (std::isfinite(scale) && scale > 0) evaluation.scale = scale;
  evaluation.position = positionOf(data);
  evaluation.status = textOr(fieldText(data, {"status"}), kEvaluationOpen);
  evaluation.reviewEvents = readReviewEvents(data);
  evaluation.version = record.version();
  return evaluation;
}

GradeEntryRecord readGradeEntry(const Record& record) {
  const Json data = record.parsedData();
  GradeEntryRecord entry;
  entry.id = textOr(fieldText(data, {"id"}), record.entityId());
  entry.schoolId = textOr(fieldText(data, {"schoolId"}), record.schoolId());
  entry.evaluationId = fieldText(data, {"evaluationId"});
  entry.studentId = fieldText(data, {"studentId"});
  entry.enrollmentId = fieldText(data, {"enrollmentId"});
  // A blank status counts as missing, and only scored entries get a score read at all.
  entry.entryStatus = textOr(fieldText(data, {"entryStatus"}), kEntryMissing);
  if (entry.entryStatus == kEntryScored) {
    const std::optional<Json> score = dataValue(data, {"score"});
    // A blank text reads as no score rather than as 0.
    if (score && !(score->is_string() && fieldText(data, {"score"}).empty())) {
      const double value = fieldNumber(data, {"score"});
      // A non-finite value leaves the score unset, so such an entry is skipped by highestScore.
      if (std::isfinite(value)) entry.score = value;
    }
  }
  entry.note = fieldText(data, {"note"});
  entry.version = record.version();
  return entry;
}

// The place matters only for reviewed evaluations. Unknown statuses are shown as stored.
std::string evaluationStatusLabel(std::string_view status, EvaluationStatusPlace place) {
  if (status == kEvaluationDraft) return "Brouillon";
  if (status == kEvaluationOpen) return "Saisie ouverte";
  if (status == kEvaluationReviewed) {
    return place == EvaluationStatusPlace::kReview ? "À valider" : "Revue";
  }
  if (status == kEvaluationLocked) return "Verrouillée";
  if (status == kEvaluationArchived) return "Archivée";
  return std::string(status);
}

// --- EntriesByEvaluation --------------------------------------------------------------------

const EvaluationEntries::List EvaluationEntries::kNone;

const EvaluationEntries::List& EntriesByEvaluation::of(const std::string& evaluationId) const {
  // Evaluations without entries are not kept in the map, since finish erases emptied lists, so a
  // miss falls back to an empty list.
  const auto found = byEvaluation_.find(evaluationId);
  return found == byEvaluation_.end() ? EvaluationEntries().list() : found->second.list();
}

EntriesByEvaluation EntriesByEvaluation::build(const ReadView& view) {
  EntriesByEvaluation index;
  // The record set and snapshot are kept so updatedTo can later diff against a newer view.
  index.source_ = view.allRecords();
  index.snapshot_ = view.snapshotOf(kGradeEntryRecord);
  std::unordered_map<std::string, EvaluationEntries::List> lists;
  for (const RecordPtr& record : view.records(kGradeEntryRecord)) {
    GradeEntryRecord entry = readGradeEntry(*record);
    // Update matches entries by id, so one data id differing from its record id disables
    // incremental updates for this index.
    if (entry.id != record->entityId()) index.idsFollowRecords_ = false;
    // Entries with a blank evaluationId are grouped under the empty key. Each list keeps record
    // order.
    lists[entry.evaluationId].push_back(std::move(entry));
  }
  index.byEvaluation_.reserve(lists.size());
  for (auto& [evaluationId, list] : lists) {
    index.byEvaluation_.emplace(
        evaluationId,
        EvaluationEntries(std::make_shared<const EvaluationEntries::List>(std::move(list))));
  }
  return index;
}

// One update of an index: the lists of the evaluations it touches are copied on first touch,
// the others stay shared with the index it starts from.
class EntriesByEvaluation::Update {
 public:
  // Where an entry stood in its evaluation's list.
  struct Place {
    std::string evaluationId;
    size_t position = 0;
  };

  // Copying the index copies the map of list handles, not the lists themselves.
  Update(const EntriesByEvaluation& from, const ReadView& view) : index_(from), view_(view) {}

  // False once the update met a change only a new build can follow.
  bool possible() const { return possible_; }

  // Takes out the entry `record` had put in the index, if any.
  std::optional<Place> remove(const Record& record) {
    const GradeEntryRecord entry = readGradeEntry(record);
    // A record whose data id differs from its entity id cannot be matched by id, so the update
    // gives up.
    if (entry.id != record.entityId()) return refuse();
    const auto kept = index_.byEvaluation_.find(entry.evaluationId);
    if (kept == index_.byEvaluation_.end()) return std::nullopt;
    const auto& list = kept->second.list();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const GradeEntryRecord& e) { return e.id == entry.id; });
    // An entry that is not indexed, for example one the view did not show, needs no removal and is
    // not a failure.
    if (found == list.end()) return std::nullopt;
    const size_t position = static_cast<size_t>(found - list.begin());
    // Copy-on-write: the shared list is never edited in place.
    EvaluationEntries::List& writable = writableList(entry.evaluationId);
    writable.erase(writable.begin() + static_cast<std::ptrdiff_t>(position));
    return Place{entry.evaluationId, position};
  }

  // Puts in the entry of `record` when the view shows it. `replaced` is where the entry it
  // replaced stood; `inPlace` tells that the record kept that entry's place in record order,
  // otherwise it is the last record of the list.
  void add(const RecordPtr& record, const std::optional<Place>& replaced, bool inPlace) {
    // Only the view's current copy of the record is added, so a record the view no longer shows
    // stays out.
    if (view_.record(record->entityType(), record->entityId()) != record) return;
    GradeEntryRecord entry = readGradeEntry(*record);
    if (entry.id != record->entityId()) {
      refuse();
      return;
    }
    EvaluationEntries::List& list = writableList(entry.evaluationId);
    if (inPlace && replaced && replaced->evaluationId == entry.evaluationId) {
      // Reinserting at the old index keeps order. An entry edited at position 2 is erased and put
      // back at 2; the clamp covers a shorter list.
      list.insert(
          list.begin() + static_cast<std::ptrdiff_t>(std::min(replaced->position, list.size())),
          std::move(entry));
    } else if (inPlace && !list.empty()) {
      // Kept its place in the record list but joins another evaluation (or comes back into
      // view): its place among that evaluation's entries is only known from a new build.
      refuse();
    } else {
      // Not in place means the diff reports it as the last record, so appending matches a fresh
      // build's order.
      list.push_back(std::move(entry));
    }
  }

  EntriesByEvaluation finish() {
    for (const auto& [evaluationId, list] : written_) {
      // Dropping emptied lists keeps the map consistent with build, which never stores an empty
      // list.
      if (list->empty()) index_.byEvaluation_.erase(evaluationId);
    }
    // Refreshing source and snapshot lets the result itself be diffed by the next update.
    index_.source_ = view_.allRecords();
    index_.snapshot_ = view_.snapshotOf(kGradeEntryRecord);
    return std::move(index_);
  }

 private:
  std::nullopt_t refuse() {
    possible_ = false;
    return std::nullopt;
  }

  EvaluationEntries::List& writableList(const std::string& evaluationId) {
    // The first touch copies the shared list, or starts an empty one, and installs it in both the
    // index and written_. Later touches reuse that copy.
    if (const auto written = written_.find(evaluationId); written != written_.end()) {
      return *written->second;
    }
    const auto kept = index_.byEvaluation_.find(evaluationId);
    auto list = kept == index_.byEvaluation_.end()
                    ? std::make_shared<EvaluationEntries::List>()
                    : std::make_shared<EvaluationEntries::List>(kept->second.list());
    index_.byEvaluation_.insert_or_assign(evaluationId, EvaluationEntries(list));
    return *written_.emplace(evaluationId, std::move(list)).first->second;
  }

  EntriesByEvaluation index_;
  const ReadView& view_;
  std::unordered_map<std::string, std::shared_ptr<EvaluationEntries::List>> written_;
  bool possible_ = true;
};

std::shared_ptr<const EntriesByEvaluation> EntriesByEvaluation::updatedTo(
    const ReadView& view) const {
  // Without matching ids, Update cannot locate entries, so only a full build is correct.
  if (!idsFollowRecords_) return nullptr;
  const ViewSnapshot shown = view.snapshotOf(kGradeEntryRecord);
  // A different scope or different rejected creations can change which entries the view shows
  // without any entry record changing.
  if (shown.scope != snapshot_.scope || shown.rejectedCreations != snapshot_.rejectedCreations) {
    return nullptr;
  }
  std::vector<RecordPtr> removed;
  std::vector<std::pair<RecordPtr, bool>> written;
  bool otherTypes = false;
  RecordSet::diff(
      source_, view.allRecords(),
      [&](const RecordPtr& record, bool inPlace) {
        if (record->entityType() != kGradeEntryRecord) {
          otherTypes = true;
        } else if (source_.find(record->entityType(), record->entityId()) != record) {
          written.emplace_back(record, inPlace);
        }
      },
      [&](const RecordPtr& record) {
        if (record->entityType() != kGradeEntryRecord) {
          otherTypes = true;
        } else {
          removed.push_back(record);
        }
      });
  // A section's limits follow classes, enrollments and more: what they let through may change.
  if (otherTypes && shown.scope) return nullptr;

  Update update(*this, view);
  // Removals run first. Each write then removes its previous version before adding, so its old
  // place can be reused.
  for (const RecordPtr& record : removed) update.remove(*record);
  for (const auto& [record, inPlace] : written) {
    const RecordPtr before = source_.find(record->entityType(), record->entityId());
    const std::optional<Update::Place> place = before ? update.remove(*before) : std::nullopt;
    update.add(record, place, inPlace);
    if (!update.possible()) return nullptr;
  }
  // Catches a refusal raised during removals when no write followed.
  if (!update.possible()) return nullptr;
  return std::make_shared<const EntriesByEvaluation>(update.finish());
}

std::shared_ptr<const EntriesByEvaluation> entriesByEvaluation(const ReadView& view) {
  // The last index is offered for an incremental update. A nullptr result signals that it could
  // not be carried forward.
  return view.derived<EntriesByEvaluation>(
      "pedagogy.entriesByEvaluation", {kGradeEntryRecord},
      [&] { return EntriesByEvaluation::build(view); },
      [&](const std::shared_ptr<const EntriesByEvaluation>& last) {
        return last->updatedTo(view);
      });
}

// --- Evaluations and enrollments by class ---------------------------------------------------

namespace {

// A year's non-archived evaluations by (period, course), each list in record order; every
// year's when the year is blank.
using EvaluationsByPeriodCourse =
    std::map<std::pair<std::string, std::string>, std::vector<EvaluationRecord>, std::less<>>;

std::shared_ptr<const EvaluationsByPeriodCourse> evaluationsByPeriodCourse(
    const ReadView& view, std::string_view yearId) {
  return view.derived<EvaluationsByPeriodCourse>(
      "pedagogy.evaluationsByPeriodCourse:" + std::string(yearId), {kEvaluationRecord}, [&] {
        EvaluationsByPeriodCourse byPeriodCourse;
        for (const RecordPtr& record : view.records(kEvaluationRecord)) {
          EvaluationRecord evaluation = readEvaluation(*record);
          if (evaluation.archived()) continue;
          if (!yearId.empty() && evaluation.schoolYearId != yearId) continue;
          byPeriodCourse[{evaluation.periodId, evaluation.courseId}].push_back(
              std::move(evaluation));
        }
        return byPeriodCourse;
      });
}

// A year's active enrollments by class id, each list in record order.
using EnrollmentsByClass = std::unordered_map<std::string, std::vector<EnrollmentRecord>>;

std::shared_ptr<const EnrollmentsByClass> activeEnrollmentsByClass(const ReadView& view,
                                                                   std::string_view yearId) {
  return view.derived<EnrollmentsByClass>(
      "pedagogy.activeEnrollmentsByClass:" + std::string(yearId), {kEnrollmentRecord}, [&] {
        EnrollmentsByClass byClass;
        for (const RecordPtr& record : view.records(kEnrollmentRecord)) {
          EnrollmentRecord enrollment = readEnrollment(*record);
          if (enrollment.status == "active" && enrollment.schoolYearId == yearId) {
            byClass[enrollment.classId].push_back(std::move(enrollment));
          }
        }
        return byClass;
      });
}

}  // namespace

std::vector<EvaluationRecord> periodCourseEvaluations(const ReadView& view,
                                                      std::string_view periodId,
                                                      std::string_view courseId,
                                                      std::string_view yearId) {
  // Blank ids return early without building the year's index.
  if (periodId.empty() || courseId.empty()) return {};
  const std::shared_ptr<const EvaluationsByPeriodCourse> byPeriodCourse =
      evaluationsByPeriodCourse(view, yearId);
  const auto found = byPeriodCourse->find(std::pair<std::string, std::string>(periodId, courseId));
  // Returns a copy, so callers never hold on to the cached list.
  return found == byPeriodCourse->end() ? std::vector<EvaluationRecord>{} : found->second;
}

std::vector<EnrollmentRecord> activeClassEnrollments(const ReadView& view, std::string_view yearId,
                                                     std::string_view classId) {
  if (classId.empty()) return {};
  const std::shared_ptr<const EnrollmentsByClass> byClass = activeEnrollmentsByClass(view, yearId);
  const auto found = byClass->find(std::string(classId));
  return found == byClass->end() ? std::vector<EnrollmentRecord>{} : found->second;
}

MarkCounts markCounts(const std::vector<GradeEntryRecord>& entries,
                      const std::vector<EnrollmentRecord>& expected) {
  MarkCounts counts;
  // The string views point into the caller's vectors, which outlive this call.
  std::unordered_set<std::string_view> marked;
  for (const GradeEntryRecord& entry : entries) {
    if (entry.entered()) marked.insert(entry.studentId);
  }
  std::unordered_set<std::string_view> counted;
  for (const EnrollmentRecord& enrollment : expected) {
    // A pupil with two active enrollments in the class is expected once.
    if (!counted.insert(enrollment.studentId).second) continue;
    // Entries of pupils who are not expected are never counted. For example, expecting A, A and B
    // with only A entered gives entered 1 and missing 1.
    ++(marked.contains(enrollment.studentId) ? counts.entered : counts.missing);
  }
  return counts;
}

}  // namespace vantrel
