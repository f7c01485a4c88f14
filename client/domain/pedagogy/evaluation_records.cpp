#include "pedagogy/evaluation_records.h"

#include <cmath>
#include <unordered_set>

#include "records/accessors.h"
#include "records/derived_values.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

std::string textOr(std::string text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

int64_t positionOf(const Json& data) {
  const double position = fieldNumber(data, {"position"});
  if (!std::isfinite(position) || position < 1) return 1;
  return static_cast<int64_t>(std::floor(position));
}

}  // namespace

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

Json reviewEventData(const ReviewEvent& event) {
  return Json{{"id", event.id},
              {"action", event.action},
              {"reason", event.reason ? Json(*event.reason) : Json(nullptr)},
              {"actorLabel", event.actorLabel},
              {"createdAt", event.createdAt}};
}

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
  entry.entryStatus = textOr(fieldText(data, {"entryStatus"}), kEntryMissing);
  if (entry.entryStatus == kEntryScored) {
    const std::optional<Json> score = dataValue(data, {"score"});
    // A blank text reads as no score rather than as 0.
    if (score && !(score->is_string() && fieldText(data, {"score"}).empty())) {
      const double value = fieldNumber(data, {"score"});
      if (std::isfinite(value)) entry.score = value;
    }
  }
  entry.note = fieldText(data, {"note"});
  entry.version = record.version();
  return entry;
}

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

std::shared_ptr<const EntriesByEvaluation> entriesByEvaluation(const ReadView& view) {
  return view.derived<EntriesByEvaluation>(
      "pedagogy.entriesByEvaluation", {kGradeEntryRecord}, [&] {
        EntriesByEvaluation byEvaluation;
        for (const RecordPtr& record : view.records(kGradeEntryRecord)) {
          GradeEntryRecord entry = readGradeEntry(*record);
          byEvaluation[entry.evaluationId].push_back(std::move(entry));
        }
        return byEvaluation;
      });
}

std::vector<EvaluationRecord> periodCourseEvaluations(const ReadView& view,
                                                      std::string_view periodId,
                                                      std::string_view courseId,
                                                      std::string_view yearId) {
  std::vector<EvaluationRecord> evaluations;
  if (periodId.empty() || courseId.empty()) return evaluations;
  for (const RecordPtr& record : view.records(kEvaluationRecord)) {
    EvaluationRecord evaluation = readEvaluation(*record);
    if (evaluation.archived() || evaluation.periodId != periodId ||
        evaluation.courseId != courseId) {
      continue;
    }
    if (!yearId.empty() && evaluation.schoolYearId != yearId) continue;
    evaluations.push_back(std::move(evaluation));
  }
  return evaluations;
}

std::vector<EnrollmentRecord> activeClassEnrollments(const ReadView& view, std::string_view yearId,
                                                     std::string_view classId) {
  std::vector<EnrollmentRecord> enrollments;
  if (classId.empty()) return enrollments;
  for (const RecordPtr& record : view.records(kEnrollmentRecord)) {
    EnrollmentRecord enrollment = readEnrollment(*record);
    if (enrollment.status == "active" && enrollment.schoolYearId == yearId &&
        enrollment.classId == classId) {
      enrollments.push_back(std::move(enrollment));
    }
  }
  return enrollments;
}

MarkCounts markCounts(const std::vector<GradeEntryRecord>& entries,
                      const std::vector<EnrollmentRecord>& expected) {
  MarkCounts counts;
  std::unordered_set<std::string_view> marked;
  for (const GradeEntryRecord& entry : entries) {
    if (entry.entered()) marked.insert(entry.studentId);
  }
  std::unordered_set<std::string_view> counted;
  for (const EnrollmentRecord& enrollment : expected) {
    // A pupil with two active enrollments in the class is expected once.
    if (!counted.insert(enrollment.studentId).second) continue;
    ++(marked.contains(enrollment.studentId) ? counts.entered : counts.missing);
  }
  return counts;
}

}  // namespace vantrel
