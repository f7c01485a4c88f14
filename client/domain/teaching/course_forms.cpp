/*
 * Builds, parses, checks and serializes the course form, and lists what its selects offer.
 * courseFormFromJson and toJson convert between the screen's JSON and CourseForm.
 * validateCourseForm checks a form before it is saved, and courseFormData fills a form from a
 * stored course. courseOptions and courseClassChoices read the view for the subjects, teachers and
 * classes that can be chosen. Nothing here writes records; the only refusal is for an unknown
 * course id.
 */
#include "teaching/course_forms.h"

#include <cmath>
#include <limits>

#include "grading/stored_values.h"
#include "records/accessors.h"
#include "support/text.h"
#include "teaching/course_rows.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

// A form number: `absent` when the field is missing or null, its value when it reads as one,
// `unreadable` otherwise.
double courseFormNumber(const Json& json, std::string_view key, double absent, double unreadable) {
  // A missing or null field gives the default. A present field that storedNumber cannot read gives
  // the sentinel, which validateCourseForm refuses: for example "coefficient": "abc" reads as 0.
  if (!dataValue(json, {key})) return absent;
  return storedNumber(json, {key}).value_or(unreadable);
}

}  // namespace

std::vector<std::string> validateCourseForm(const CourseForm& form) {
  std::vector<std::string> messages;
  if (trimmed(form.classId).empty()) messages.emplace_back("La classe est obligatoire.");
  if (trimmed(form.subjectId).empty()) messages.emplace_back("La matière est obligatoire.");
  // isfinite rejects NaN and infinities before the comparison, since NaN <= 0 is false.
  if (!std::isfinite(form.coefficient) || form.coefficient <= 0) {
    messages.emplace_back("Le coefficient doit être strictement positif.");
  }
  // 90.5 fails the floor comparison, while 0 passes as a whole number that is not negative.
  if (!std::isfinite(form.weeklyMinutes) || form.weeklyMinutes < 0 ||
      form.weeklyMinutes != std::floor(form.weeklyMinutes)) {
    messages.emplace_back("Le volume hebdomadaire doit être un nombre entier positif ou nul.");
  }
  return messages;
}

CourseForm courseFormData(const ReadView& view, std::string_view schoolId, std::string_view yearId,
                          std::string_view courseId) {
  CourseForm form;
  form.schoolId = std::string(schoolId);
  form.yearId = std::string(yearId);
  // An empty id returns a new-course form with the struct defaults and the given year.
  if (courseId.empty()) return form;
  const RecordPtr record = view.record(kCourseRecord, courseId);
  if (!record) refuseTeaching("Cours introuvable.", "not_found");
  const Json data = record->parsedData();
  form.id = std::string(courseId);
  const std::string storedYear = fieldText(data, {"schoolYearId"});
  // A stored year overrides the requested one, matching planCourseSave's rule.
  if (!storedYear.empty()) form.yearId = storedYear;
  form.classId = fieldText(data, {"classId"});
  form.subjectId = fieldText(data, {"subjectId"});
  form.teacherId = fieldText(data, {"teacherId"});
  form.coefficient = courseCoefficient(data);
  form.weeklyMinutes = static_cast<double>(courseWeeklyMinutes(data));
  // subjectName stays empty when the subject record is missing.
  if (const RecordPtr subject = view.record(kSubjectRecord, form.subjectId)) {
    form.subjectName = dataText(*subject, {"name"});
  }
  return form;
}

CourseOptions courseOptions(const ReadView& view) {
  CourseOptions options;
  for (const RecordPtr& subject : view.records(kSubjectRecord)) {
    if (dataText(*subject, {"status"}) == kArchivedStatus) continue;
    options.subjects.push_back({std::string(subject->entityId()), dataText(*subject, {"name"})});
  }
  for (const RecordPtr& teacher : view.records(kTeacherRecord)) {
    const Json data = teacher->parsedData();
    // Teachers are filtered on `employmentStatus`, subjects on `status`.
    if (fieldText(data, {"employmentStatus"}) == kArchivedStatus) continue;
    options.teachers.push_back({std::string(teacher->entityId()), teacherDisplayName(data)});
  }
  return options;
}

std::vector<TeachingChoice> courseClassChoices(const ReadView& view, std::string_view yearId) {
  std::vector<TeachingChoice> choices;
  for (const RecordPtr& schoolClass : view.records(kClassRecord)) {
    const Json data = schoolClass->parsedData();
    // Only classes whose year matches `yearId` exactly are offered.
    if (fieldText(data, {"schoolYearId"}) != yearId || recordStatusOr(data) == kArchivedStatus)
      continue;
    choices.push_back({std::string(schoolClass->entityId()), fieldText(data, {"name"})});
  }
  return choices;
}

Json toJson(const CourseForm& form) {
  // JSON has no NaN, so non-finite numbers are written as null. courseFormFromJson reads null as
  // absent, so NaN minutes come back as 60.
  const auto number = [](double value) {
    return std::isfinite(value) ? numberJson(value) : Json(nullptr);
  };
  return Json{{"id", form.id},
              {"schoolId", form.schoolId},
              {"yearId", form.yearId},
              {"classId", form.classId},
              {"subjectId", form.subjectId},
              {"teacherId", form.teacherId},
              {"coefficient", number(form.coefficient)},
              {"weeklyMinutes", number(form.weeklyMinutes)},
              {"subjectName", form.subjectName}};
}

CourseForm courseFormFromJson(const Json& json) {
  CourseForm form;
  // Every text field except subjectName is trimmed.
  form.id = trimmed(teachingFormText(json, "id"));
  form.schoolId = trimmed(teachingFormText(json, "schoolId"));
  form.yearId = trimmed(teachingFormText(json, "yearId"));
  form.classId = trimmed(teachingFormText(json, "classId"));
  form.subjectId = trimmed(teachingFormText(json, "subjectId"));
  form.teacherId = trimmed(teachingFormText(json, "teacherId"));
  // Absent values become 1 and 60. Unreadable ones become 0 and NaN, both of which
  // validateCourseForm refuses.
  form.coefficient = courseFormNumber(json, "coefficient", 1, 0);
  form.weeklyMinutes = courseFormNumber(json, "weeklyMinutes", kDefaultWeeklyMinutes,
                                        std::numeric_limits<double>::quiet_NaN());
  form.subjectName = teachingFormText(json, "subjectName");
  return form;
}

Json toJson(const TeachingChoice& choice) {
  return Json{{"id", choice.id}, {"label", choice.label}};
}

}  // namespace vantrel
