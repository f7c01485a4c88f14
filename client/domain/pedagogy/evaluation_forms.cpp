/*
 * Backs the evaluation dialog by reading classes, periods and types from a ReadView, listing the
 * types and periods a course may use, loading an existing evaluation into an EvaluationForm, and
 * planning or writing a save. planEvaluationSave runs the permission guard, then
 * validateEvaluationInput, then the course, class, year, period, type, date, lock and
 * existing-record rules in a fixed order, and stops at the first refusal. Only after every check
 * passes does it build one upsert. saveRemoteEvaluation adds only the store's view and school id,
 * so every rule lives in the planner. classPeriods, periodServesClass and postReachesClass are
 * shared by the options and the planner, so the dialog offers what the planner later accepts.
 */
#include "pedagogy/evaluation_forms.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "access/guards.h"
#include "grading/evaluation_types.h"
#include "grading/period_locks.h"
#include "pedagogy/evaluation_records.h"
#include "pedagogy/pedagogy_refusals.h"
#include "pedagogy/result_rules.h"
#include "records/accessors.h"
#include "students/student_records.h"
#include "support/french_text.h"
#include "support/text.h"
#include "support/user_error.h"
#include "teaching/teaching_records.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

// Checks shape only: ten characters, hyphens at index 4 and 7, digits elsewhere. A month of 13
// still passes, because ranges are not checked here.
bool isIsoDateShape(std::string_view text) {
  if (text.size() != 10) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 4 || i == 7;
    // The cast to unsigned char keeps std::isdigit defined for bytes above 127, such as those of
    // accented text.
    if (hyphen ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// The class of a course, read with its defaults; an empty class when the record is missing.
ClassRecord classOfCourse(const ReadView& view, const Record& course) {
  // A missing class yields a ClassRecord with an empty id, and callers test that id to refuse or
  // to offer no periods.
  const RecordPtr schoolClass = view.record(kClassRecord, dataText(course, {"classId"}));
  return schoolClass ? readClass(*schoolClass) : ClassRecord{};
}

// An empty section accepts every non-archived type, so options for an unreached course list the
// active types of all sections.
bool typeFitsSection(const EvaluationTypeRow& type, std::string_view section) {
  return type.status != "archived" && (section.empty() || type.gradingProfileId == section);
}

// The highest mark of the evaluation's scored entries, if any.
std::optional<double> highestScore(const ReadView& view, std::string_view evaluationId) {
  // Reads the shared entries index of the view rather than scanning grade-entry records. Missing,
  // absent or unscored entries are skipped, and with no scored mark the result is empty, so the
  // planner skips its scale check.
  const std::shared_ptr<const EntriesByEvaluation> entries = entriesByEvaluation(view);
  const auto found = entries->find(std::string(evaluationId));
  std::optional<double> highest;
  if (found == entries->end()) return highest;
  for (const GradeEntryRecord& entry : found->second) {
    if (entry.entryStatus != kEntryScored || !entry.score) continue;
    if (!highest || *entry.score > *highest) highest = entry.score;
  }
  return highest;
}

// Only "open", after trimming, is kept. Any other value, including a stored "reviewed" or
// "locked", saves as draft.
std::string savedStatus(std::string_view status) {
  return trimmed(status) == kEvaluationOpen ? std::string(kEvaluationOpen)
                                            : std::string(kEvaluationDraft);
}

}  // namespace

ClassPeriod readClassPeriod(const Record& record) {
  const Json data = record.parsedData();
  ClassPeriod period;
  period.id = std::string(record.entityId());
  period.schoolYearId = fieldText(data, {"schoolYearId"});
  period.gradingProfileId = fieldText(data, {"gradingProfileId"});
  period.classId = fieldText(data, {"classId"});
  period.name = fieldText(data, {"name"});
  const double position = fieldNumber(data, {"position"});
  // For example, a stored 2.7 reads as 2, and 0.5 or NaN reads as 1.
  period.position =
      std::isfinite(position) && position >= 1 ? static_cast<int64_t>(std::floor(position)) : 1;
  period.startsOn = fieldText(data, {"startsOn"});
  period.endsOn = fieldText(data, {"endsOn"});
  period.status = fieldText(data, {"status"});
  return period;
}

bool periodServesClass(const ClassPeriod& period, const ClassRecord& schoolClass) {
  // A period limited to a section never serves a class whose own section is empty, because the
  // section ids must then match.
  return (period.gradingProfileId.empty() ||
          period.gradingProfileId == schoolClass.gradingProfileId) &&
         (period.classId.empty() || period.classId == schoolClass.id);
}

std::vector<ClassPeriod> classPeriods(const ReadView& view, std::string_view yearId,
                                      const ClassRecord& schoolClass) {
  std::vector<ClassPeriod> periods;
  for (const RecordPtr& record : view.records(kPeriodRecordType)) {
    ClassPeriod period = readClassPeriod(*record);
    if (period.schoolYearId != yearId || period.status == "archived" ||
        !periodServesClass(period, schoolClass)) {
      continue;
    }
    periods.push_back(std::move(period));
  }
  // Ties on position fall back to French collation of names, and stable_sort keeps record order
  // when the names compare equal too. For example, (1 "T2"), (2 "T3"), (1 "T1") sorts as T1, T2,
  // T3.
  std::stable_sort(periods.begin(), periods.end(), [](const ClassPeriod& a, const ClassPeriod& b) {
    if (a.position != b.position) return a.position < b.position;
    return compareFrench(a.name, b.name) < 0;
  });
  return periods;
}

bool postReachesClass(const std::optional<ActivePostContext>& acting,
                      const ClassRecord& schoolClass) {
  // No acting post, or a post without a section list, is unrestricted. A present but empty list
  // reaches no class.
  if (!acting || !acting->sectionIds) return true;
  const std::vector<std::string>& sections = *acting->sectionIds;
  return std::find(sections.begin(), sections.end(), schoolClass.gradingProfileId) !=
         sections.end();
}

// Collects every failing message instead of stopping early, though the planner raises only the
// first. Ids and title are trimmed, but the date is not, so surrounding spaces break the
// ten-character shape.
std::vector<std::string> validateEvaluationInput(const EvaluationForm& form) {
  std::vector<std::string> messages;
  if (trimmed(form.periodId).empty()) messages.emplace_back("La période est obligatoire.");
  if (trimmed(form.evaluationTypeId).empty()) {
    messages.emplace_back("Le type d’évaluation est obligatoire.");
  }
  if (trimmed(form.title).empty()) {
    messages.emplace_back("Le titre de l’évaluation est obligatoire.");
  }
  if (!isIsoDateShape(form.occurredOn)) {
    messages.emplace_back("La date de l’évaluation est invalide.");
  }
  if (!std::isfinite(form.scale) || form.scale <= 0) {
    messages.emplace_back("Le barème doit être strictement positif.");
  }
  if (!std::isfinite(form.position) || form.position < 1 ||
      form.position != std::floor(form.position)) {
    messages.emplace_back("L’ordre de l’évaluation doit être un entier positif.");
  }
  return messages;
}

EvaluationOptions getRemoteEvaluationOptions(const ReadView& view, std::string_view schoolId,
                                             std::string_view yearId, std::string_view courseId,
                                             const std::optional<ActivePostContext>& acting) {
  // The guard runs before any lookup, so a post without the right learns nothing about the course.
  requirePermission(acting, kGradesWrite);
  EvaluationOptions options;
  const RecordPtr course = schoolRecord(view, kCourseRecord, schoolId, courseId);
  const ClassRecord schoolClass = course ? classOfCourse(view, *course) : ClassRecord{};
  // A course the post cannot reach is handled like an unknown one: no section filter and no
  // periods.
  const bool reached = course && !schoolClass.id.empty() && postReachesClass(acting, schoolClass);
  const std::string section = reached ? schoolClass.gradingProfileId : "";
  for (const EvaluationTypeRow& type : listEvaluationTypes(view, schoolId, yearId, "")) {
    if (!typeFitsSection(type, section)) continue;
    options.types.push_back({type.id, type.name, type.defaultWeight});
  }
  if (!reached) return options;
  for (const ClassPeriod& period : classPeriods(view, yearId, schoolClass)) {
    // Filters on stored status, so a period closed to grades is never offered even though it
    // serves the class.
    if (!periodAcceptsGrades(period.status)) continue;
    options.periods.push_back({period.id, period.name, period.status});
  }
  return options;
}

std::optional<EvaluationForm> getRemoteEvaluationFormData(
    const ReadView& view, std::string_view schoolId, std::string_view evaluationId,
    const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kGradesWrite);
  const RecordPtr record = schoolRecord(view, kEvaluationRecord, schoolId, evaluationId);
  if (!record) return std::nullopt;
  const EvaluationRecord evaluation = readEvaluation(*record);
  // The scale falls back to 20 when the stored one is not positive. The version is carried so the
  // planner can detect a concurrent change.
  return EvaluationForm{.id = evaluation.id,
                        .schoolId = evaluation.schoolId,
                        .yearId = evaluation.schoolYearId,
                        .courseId = evaluation.courseId,
                        .periodId = evaluation.periodId,
                        .evaluationTypeId = evaluation.evaluationTypeId,
                        .title = evaluation.title,
                        .occurredOn = evaluation.occurredOn,
                        .scale = evaluation.scaleOr(20),
                        .position = static_cast<double>(evaluation.position),
                        .status = evaluation.status,
                        .version = evaluation.version};
}

PlannedEvaluation planEvaluationSave(const ReadView& view, std::string_view schoolId,
                                     const EvaluationForm& form,
                                     const std::optional<ActivePostContext>& acting,
                                     RandomSource& random) {
  requirePermission(acting, kGradesWrite);
  const std::vector<std::string> messages = validateEvaluationInput(form);
  // Messages come in validateEvaluationInput's order, so a missing period hides every later
  // problem.
  if (!messages.empty()) refuse(messages.front(), kInvalidEvaluationCode);

  const RecordPtr course = schoolRecord(view, kCourseRecord, schoolId, form.courseId);
  const RecordPtr periodRecord = schoolRecord(view, kPeriodRecordType, schoolId, form.periodId);
  const RecordPtr typeRecord =
      schoolRecord(view, kEvaluationTypeType, schoolId, form.evaluationTypeId);
  if (!course || !periodRecord || !typeRecord) {
    refuse("Cours, période ou type d’évaluation indisponible.", "not_found");
  }
  const ClassRecord schoolClass = classOfCourse(view, *course);
  // The scope check comes before the year and period checks, so a class outside the post's
  // sections is refused for scope first.
  if (!postReachesClass(acting, schoolClass)) refuse(kOutsideSections, "outside_scope");

  const std::string yearId = trimmed(form.yearId);
  const ClassPeriod period = readClassPeriod(*periodRecord);
  // A missing class record gives an empty id here, which is refused with the period mismatch
  // message.
  if (dataText(*course, {"schoolYearId"}) != yearId || period.schoolYearId != yearId ||
      schoolClass.id.empty() || !periodServesClass(period, schoolClass)) {
    refuse("Cette période ne correspond pas à la classe du cours.");
  }
  if (!periodAcceptsGrades(period.status)) refuse("Cette période est fermée aux évaluations.");

  const Json typeData = typeRecord->parsedData();
  // Only the two fields typeFitsSection reads are filled. With the class's section empty, any
  // non-archived type passes.
  EvaluationTypeRow type;
  type.gradingProfileId = fieldText(typeData, {"gradingProfileId"});
  type.status = recordStatusOr(typeData);
  if (!typeFitsSection(type, schoolClass.gradingProfileId)) {
    refuse("Ce type d’évaluation ne correspond pas à la section.");
  }

  // Plain string comparison orders dates correctly because validation fixed the fixed-width digit
  // shape. An empty bound leaves that side open.
  if ((!period.startsOn.empty() && form.occurredOn < period.startsOn) ||
      (!period.endsOn.empty() && form.occurredOn > period.endsOn)) {
    refuse("La date de l’évaluation doit appartenir à la période choisie.");
  }
  if (gradeContextState(view, period.id, schoolClass.id, course->entityId()) ==
      GradeContextState::kLocked) {
    refuse("Cette période est verrouillée.", "locked");
  }

  // A non-blank form id that matches no record creates a new evaluation under that id, so the
  // existing-record checks below are skipped for it.
  const std::string id = trimmed(form.id).empty() ? newUuid(random) : trimmed(form.id);
  const RecordPtr existing = view.record(kEvaluationRecord, id);
  if (existing) {
    const EvaluationRecord stored = readEvaluation(*existing);
    if (!stored.takesGrades()) {
      refuse("Une évaluation validée ou verrouillée ne peut plus être modifiée.");
    }
    // Optimistic concurrency: the dialog's version must equal the stored one, or the edit is
    // refused as a conflict.
    if (stored.version != form.version) {
      refuse("Cette évaluation a été modifiée sur un autre appareil.", "conflict");
    }
    const std::optional<double> highest = highestScore(view, id);
    // The scale may drop to the highest mark but not below it. With a highest mark of 17.5, a
    // scale of 17.5 is accepted and 15 is refused.
    if (highest && form.scale < *highest) {
      refuse("Le barème ne peut pas être inférieur à une note déjà saisie (" +
             plainNumberText(*highest) + ").");
    }
  }

  Json data = storedTeachingData(existing);
  data["id"] = id;
  data["schoolId"] = std::string(schoolId);
  data["schoolYearId"] = yearId;
  data["courseId"] = std::string(course->entityId());
  data["periodId"] = period.id;
  data["evaluationTypeId"] = std::string(typeRecord->entityId());
  data["title"] = trimmed(form.title);
  data["occurredOn"] = form.occurredOn;
  data["scale"] = form.scale;
  data["coefficient"] = 1;
  // The cast is exact because validation already required a whole number of at least 1.
  data["position"] = static_cast<int64_t>(form.position);
  data["status"] = savedStatus(form.status);
  return PlannedEvaluation{id, {recordUpsert(kEvaluationRecord, id, std::move(data))}};
}

std::string saveRemoteEvaluation(WorkspaceStore& store,
                                 const std::optional<ActivePostContext>& acting,
                                 const EvaluationForm& form, RandomSource& random) {
  const std::string schoolId = teachingSchoolId(store);
  // Planning raises before mutate is reached, so a refused form writes nothing.
  PlannedEvaluation planned = planEvaluationSave(store.readView(), schoolId, form, acting, random);
  store.mutate(planned.changes, "grades");
  return planned.evaluationId;
}

}  // namespace vantrel
