/*
 * Reads and writes the subject catalog. subjectRow turns a subject record into a row with
 * defaults. It also takes the count and mean coefficient of the matching courses from the year's
 * course data that yearCourseRecords gathers. listSubjectRows applies it to every non-archived
 * subject. A form arrives through subjectFormFromJson or subjectFormData. planSubjectSave checks
 * the permission and validates the form, builds the record data and returns the planned upsert.
 * saveRemoteSubject and archiveRemoteSubject plan against the store's current view and apply the
 * result in one mutate call.
 */
#include "teaching/subjects.h"

#include <cmath>

#include "access/guards.h"
#include "access/permissions.h"
#include "grading/stored_values.h"
#include "records/accessors.h"
#include "support/text.h"
#include "teaching/course_rows.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

bool isPositiveNumber(double value) {
  // NaN and the infinities are refused along with zero and negative values.
  return std::isfinite(value) && value > 0;
}

// A form number: its value when it reads as a number, `absent` when the field is missing,
// 0 when it is anything else (which the checks refuse).
double formNumber(const Json& json, std::string_view key, double absent) {
  // For example, a missing "defaultScale" gives the `absent` value 20. A value that storedNumber
  // cannot read gives 0, which validateSubjectForm then refuses as not strictly positive.
  if (!dataValue(json, {key})) return absent;
  return storedNumber(json, {key}).value_or(0);
}

}  // namespace

std::vector<Json> yearCourseRecords(const ReadView& view, std::string_view yearId) {
  std::vector<Json> courses;
  // With no year there are no courses, so every subject gets courseCount 0 and no average.
  if (yearId.empty()) return courses;
  for (const RecordPtr& record : view.records(kCourseRecord)) {
    Json data = record->parsedData();
    // Course records are kept whatever their status, archived ones included.
    if (fieldText(data, {"schoolYearId"}) == yearId) courses.push_back(std::move(data));
  }
  return courses;
}

SubjectRow subjectRow(const Record& subject, const std::vector<Json>& yearCourseRecords) {
  const Json data = subject.parsedData();
  SubjectRow row;
  row.id = std::string(subject.entityId());
  row.name = fieldText(data, {"name"});
  row.shortName = fieldText(data, {"shortName"});
  row.cycleScope = fieldText(data, {"cycleScope"});
  // A blank cycle falls back to kDefaultCycleScope, and a blank colour below falls back to
  // kDefaultSubjectColor.
  if (row.cycleScope.empty()) row.cycleScope = kDefaultCycleScope;
  // A missing or unreadable scale reads as 20, and a missing or unreadable coefficient reads as 1.
  row.defaultScale = storedNumber(data, {"defaultScale"}).value_or(20);
  row.defaultCoefficient = storedNumber(data, {"defaultCoefficient"}).value_or(1);
  row.color = fieldText(data, {"color"});
  if (row.color.empty()) row.color = kDefaultSubjectColor;
  row.status = recordStatusOr(data);
  double coefficients = 0;
  for (const Json& course : yearCourseRecords) {
    if (fieldText(course, {"subjectId"}) != row.id) continue;
    ++row.courseCount;
    // Each course adds its coefficient as courseCoefficient reads it, so a stored 0 adds 1. For
    // example, coefficients 2, 0 and 3 give (2 + 1 + 3) ÷ 3 = 2.
    coefficients += courseCoefficient(course);
  }
  // With no course the average stays empty instead of dividing by zero.
  if (row.courseCount > 0) {
    row.averageCoefficient = coefficients / static_cast<double>(row.courseCount);
  }
  return row;
}

std::vector<SubjectRow> listSubjectRows(const ReadView& view, std::string_view yearId) {
  const std::vector<Json> courses = yearCourseRecords(view, yearId);
  std::vector<SubjectRow> rows;
  for (const RecordPtr& subject : view.records(kSubjectRecord)) {
    if (dataText(*subject, {"status"}) == kArchivedStatus) continue;
    rows.push_back(subjectRow(*subject, courses));
  }
  return rows;
}

Json toJson(const SubjectRow& row) {
  return Json{{"id", row.id},
              {"name", row.name},
              {"short_name", row.shortName},
              {"cycle_scope", row.cycleScope},
              {"default_scale", numberJson(row.defaultScale)},
              {"default_coefficient", numberJson(row.defaultCoefficient)},
              {"status", row.status},
              {"course_count", row.courseCount},
              {"average_coefficient",
               row.averageCoefficient ? numberJson(*row.averageCoefficient) : Json(nullptr)}};
}

std::vector<std::string> validateSubjectForm(const SubjectForm& form) {
  std::vector<std::string> messages;
  // Every failing check adds a message, but planSubjectSave reports only the first one.
  if (trimmed(form.name).empty()) messages.emplace_back("Le nom de la matière est obligatoire.");
  if (trimmed(form.cycleScope).empty()) messages.emplace_back("Le cycle est obligatoire.");
  if (!isPositiveNumber(form.defaultScale)) {
    messages.emplace_back("Le barème doit être strictement positif.");
  }
  if (!isPositiveNumber(form.defaultCoefficient)) {
    messages.emplace_back("Le coefficient par défaut doit être strictement positif.");
  }
  return messages;
}

SubjectForm subjectFormData(const ReadView& view, std::string_view schoolId,
                            std::string_view subjectId) {
  SubjectForm form;
  form.schoolId = std::string(schoolId);
  // An empty id gives a blank form for a new subject, with only the school set.
  if (subjectId.empty()) return form;
  const RecordPtr record = view.record(kSubjectRecord, subjectId);
  // The dereference of `record` below relies on refuseTeaching not returning.
  if (!record) refuseTeaching("Matière introuvable.", "not_found");
  // An empty course list is passed because the form needs no course figures.
  const SubjectRow row = subjectRow(*record, {});
  form.id = row.id;
  form.name = row.name;
  form.shortName = row.shortName;
  form.cycleScope = row.cycleScope;
  form.defaultScale = row.defaultScale;
  form.defaultCoefficient = row.defaultCoefficient;
  form.color = row.color;
  form.status = row.status;
  // The stored record's version is carried in the form alongside its data.
  form.version = record->version();
  return form;
}

Json toJson(const SubjectForm& form) {
  return Json{{"id", form.id},
              {"schoolId", form.schoolId},
              {"name", form.name},
              {"shortName", form.shortName},
              {"cycleScope", form.cycleScope},
              {"defaultScale", numberJson(form.defaultScale)},
              {"defaultCoefficient", numberJson(form.defaultCoefficient)},
              {"color", form.color},
              {"status", form.status},
              {"version", form.version}};
}

SubjectForm subjectFormFromJson(const Json& json) {
  SubjectForm form;
  form.id = teachingFormText(json, "id");
  form.schoolId = teachingFormText(json, "schoolId");
  form.name = teachingFormText(json, "name");
  form.shortName = teachingFormText(json, "shortName");
  // cycleScope is set only when the field is present, so an absent field keeps the SubjectForm's
  // initial value.
  if (dataValue(json, {"cycleScope"})) form.cycleScope = teachingFormText(json, "cycleScope");
  form.defaultScale = formNumber(json, "defaultScale", 20);
  form.defaultCoefficient = formNumber(json, "defaultCoefficient", 1);
  // A blank colour or status keeps the form's initial value, and any other value is stored
  // trimmed.
  const std::string color = trimmed(teachingFormText(json, "color"));
  if (!color.empty()) form.color = color;
  const std::string status = trimmed(teachingFormText(json, "status"));
  if (!status.empty()) form.status = status;
  const std::optional<Json> version = dataValue(json, {"version"});
  // Only an integer version is taken, and any other value leaves the initial one.
  if (version && version->is_number_integer()) form.version = version->get<int64_t>();
  return form;
}

PlannedChanges planSubjectSave(const ReadView& view, std::string_view schoolId,
                               const SubjectForm& form,
                               const std::optional<ActivePostContext>& acting,
                               RandomSource& random) {
  // The permission is checked before validation, so a caller without it is refused whatever the
  // form holds.
  requirePermission(acting, kSubjectsWrite);
  const std::vector<std::string> messages = validateSubjectForm(form);
  if (!messages.empty()) refuseTeaching(messages.front());
  // A non-blank id must name an existing subject. A blank id creates a new subject with a fresh
  // UUID drawn from `random`.
  const std::string givenId = trimmed(form.id);
  RecordPtr stored;
  if (!givenId.empty()) {
    stored = view.record(kSubjectRecord, givenId);
    if (!stored) refuseTeaching("Matière introuvable.", "not_found");
  }
  PlannedChanges planned;
  planned.id = givenId.empty() ? newUuid(random) : givenId;
  const std::string color = trimmed(form.color);
  // The data is built on what storedTeachingData gives for the stored record, and each field the
  // form owns is then overwritten.
  Json data = storedTeachingData(stored);
  overwrite(data, "id", planned.id);
  overwrite(data, "schoolId", std::string(schoolId));
  overwrite(data, "name", trimmed(form.name));
  overwrite(data, "shortName", trimmed(form.shortName));
  overwrite(data, "cycleScope", trimmed(form.cycleScope));
  overwrite(data, "defaultScale", numberJson(form.defaultScale));
  overwrite(data, "defaultCoefficient", numberJson(form.defaultCoefficient));
  overwrite(data, "color", color.empty() ? std::string(kDefaultSubjectColor) : color);
  // Saving always writes status "active", so saving an archived subject makes it active again. The
  // form's own status is not written.
  overwrite(data, "status", "active");
  planned.changes.push_back(recordUpsert(kSubjectRecord, planned.id, std::move(data)));
  return planned;
}

std::vector<RecordChange> planSubjectArchive(const ReadView& view, std::string_view subjectId,
                                             const std::optional<ActivePostContext>& acting) {
  // Archiving needs both the subject write permission and the archive execute permission.
  requirePermission(acting, kSubjectsWrite);
  requirePermission(acting, kArchivesExecute);
  const RecordPtr subject = view.record(kSubjectRecord, subjectId);
  if (!subject) refuseTeaching("Matière introuvable.", "not_found");
  // Only the status changes, and the rest of the parsed data is written back as it was.
  Json data = subject->parsedData();
  overwrite(data, "status", std::string(kArchivedStatus));
  return {recordUpsert(kSubjectRecord, subjectId, std::move(data))};
}

std::string saveRemoteSubject(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              const SubjectForm& form, RandomSource& random) {
  const std::string schoolId = teachingSchoolId(store);
  // The plan is made against the store's current view and applied in one mutate call. The id
  // returned is either the given one or the new UUID.
  PlannedChanges planned = planSubjectSave(store.readView(), schoolId, form, acting, random);
  store.mutate(planned.changes);
  return planned.id;
}

void archiveRemoteSubject(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                          std::string_view subjectId) {
  // Called before planning, as in saveRemoteSubject, even though the school id is not used here.
  teachingSchoolId(store);
  store.mutate(planSubjectArchive(store.readView(), subjectId, acting));
}

}  // namespace vantrel
