/*
 * Turns stored teacher records into catalog rows and maps stored codes to French labels.
 * listTeacherRows reads the year's course rows once and passes them to teacherRow for each
 * non-archived teacher. teacherRow sums that teacher's courses into a distinct class count and
 * weekly minutes, and looks up the main subject's name in the view. The label tables back both the
 * label functions and the education-level check used by the teacher form.
 */
#include "teaching/teacher_records.h"

#include <array>
#include <set>
#include <utility>

#include "records/accessors.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

using Label = std::pair<std::string_view, std::string_view>;

constexpr std::array<Label, 4> kEmploymentStatuses{
    {{"active", "Actif"}, {"leave", "En congé"}, {"inactive", "Inactif"}, {"archived", "Archivé"}}};
constexpr std::array<Label, 4> kEmploymentTypes{{{"permanent", "Permanent"},
                                                 {"contract", "Contractuel"},
                                                 {"vacation", "Vacataire"},
                                                 {"intern", "Stagiaire"}}};
constexpr std::array<Label, 6> kEducationLevels{{{"preschool", "Maternelle"},
                                                 {"primary", "Primaire"},
                                                 {"secondary", "Secondaire"},
                                                 {"technical", "Technique"},
                                                 {"training", "Formation professionnelle"},
                                                 {"higher_ed", "Enseignement supérieur"}}};

// A value missing from the table is returned unchanged ("retired" stays "retired"), so an unknown
// code still shows.
template <size_t N>
std::string labelIn(const std::array<Label, N>& labels, std::string_view value) {
  for (const auto& [key, label] : labels) {
    if (key == value) return std::string(label);
  }
  return std::string(value);
}

}  // namespace

std::string employmentStatusLabel(std::string_view status) {
  return labelIn(kEmploymentStatuses, status);
}

std::string employmentTypeLabel(std::string_view type) {
  return labelIn(kEmploymentTypes, type);
}

std::string educationLevelLabel(std::string_view level) {
  return labelIn(kEducationLevels, level);
}

// Exact, case-sensitive match against the six codes; labels such as "Primaire" are not accepted.
bool isEducationLevel(std::string_view level) {
  for (const auto& [key, label] : kEducationLevels) {
    if (key == level) return true;
  }
  return false;
}

TeacherRow teacherRow(const Record& teacher, const std::vector<CourseRow>& courses,
                      const ReadView& view) {
  const Json data = teacher.parsedData();
  TeacherRow row;
  row.id = std::string(teacher.entityId());
  row.matricule = fieldText(data, {"matricule"});
  row.fullName = teacherDisplayName(data);
  row.primarySubjectId = fieldText(data, {"primarySubjectId"});
  if (!row.primarySubjectId.empty()) {
    // A subject id the view does not have leaves the name empty instead of failing.
    if (const RecordPtr subject = view.record(kSubjectRecord, row.primarySubjectId)) {
      row.primarySubjectName = dataText(*subject, {"name"});
    }
  }
  row.phone = fieldText(data, {"phone"});
  row.employmentStatus = fieldText(data, {"employmentStatus"});
  // A blank stored status reads as active, as in the form's default.
  if (row.employmentStatus.empty()) row.employmentStatus = "active";
  std::set<std::string> classes;
  // Courses are matched on the exact teacher id. Each class is counted once, but every course adds
  // its minutes: two courses of 60 and 90 minutes in one class give classCount 1 and weeklyMinutes
  // 150. A course without a class adds minutes only.
  for (const CourseRow& course : courses) {
    if (course.teacherId != row.id) continue;
    if (!course.classId.empty()) classes.insert(course.classId);
    row.weeklyMinutes += course.weeklyMinutes;
  }
  row.classCount = static_cast<int64_t>(classes.size());
  return row;
}

std::vector<TeacherRow> listTeacherRows(const ReadView& view, std::string_view yearId) {
  const std::vector<CourseRow> courses = yearCourses(view, yearId);
  std::vector<TeacherRow> rows;
  for (const RecordPtr& teacher : view.records(kTeacherRecord)) {
    // Only a stored status of exactly "archived" is skipped; a blank status is kept and shown as
    // active.
    if (dataText(*teacher, {"employmentStatus"}) == kArchivedStatus) continue;
    rows.push_back(teacherRow(*teacher, courses, view));
  }
  return rows;
}

Json toJson(const TeacherRow& row) {
  return Json{{"id", row.id},
              {"matricule", row.matricule},
              {"full_name", row.fullName},
              {"primary_subject_id", nullableText(row.primarySubjectId)},
              {"primary_subject_name", nullableText(row.primarySubjectName)},
              {"phone", row.phone},
              {"employment_status", row.employmentStatus},
              {"employment_status_label", employmentStatusLabel(row.employmentStatus)},
              {"class_count", row.classCount},
              {"weekly_minutes", row.weeklyMinutes}};
}

}  // namespace vantrel
