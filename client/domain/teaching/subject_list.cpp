/*
 * Serves the subject catalog's list, its export and a subject's page. The list and the export
 * build one ListEntry per row from listSubjectRows, in the same order, so the positions that
 * queryList and matchingEntries return index straight back into those rows. subjectDetail starts
 * from the subject's row with the year's course figures. It then walks the year's non-archived
 * courses of that subject to collect them with their class cycle, count distinct teachers and
 * classes, and average their known progress.
 */
#include "teaching/subject_list.h"

#include <cmath>
#include <set>

#include "grading/stored_values.h"
#include "records/accessors.h"
#include "teaching/teaching_records.h"

namespace vantrel {
namespace {

std::vector<ListEntry> subjectEntries(const std::vector<SubjectRow>& subjects) {
  std::vector<ListEntry> entries;
  entries.reserve(subjects.size());
  for (const SubjectRow& subject : subjects) {
    entries.push_back(ListEntry{.searchTexts = {subject.name, subject.shortName},
                                .fields = {{"cycle", subject.cycleScope}}});
  }
  return entries;
}

// Rounds half away from zero to one decimal, so 1.25 gives 1.3 and 2.04 gives 2.0.
double oneDecimal(double value) {
  return std::round(value * 10) / 10;
}

}  // namespace

SubjectListPage querySubjectsList(const ReadView& view, std::string_view yearId,
                                  const ListQuery& query) {
  std::vector<SubjectRow> subjects = listSubjectRows(view, yearId);
  SubjectListPage page;
  page.slice = queryList(subjectEntries(subjects), query);
  // `subjects` is this call's own vector, so the picked rows can be moved out.
  for (size_t position : page.slice.rows) page.rows.push_back(std::move(subjects[position]));
  return page;
}

std::vector<Json> subjectsListExportRows(const ReadView& view, std::string_view yearId,
                                         const ListQuery& query) {
  const std::vector<SubjectRow> subjects = listSubjectRows(view, yearId);
  std::vector<Json> rows;
  for (size_t position : matchingEntries(subjectEntries(subjects), query)) {
    const SubjectRow& subject = subjects[position];
    // A subject with no course in the year shows its default coefficient as the average. For
    // status, only "archived" maps to "Archivée" and any other value maps to "Active".
    rows.push_back(Json{
        {"name", subject.name},
        {"short_name", subject.shortName},
        {"cycle_scope", subject.cycleScope},
        {"default_scale", numberJson(subject.defaultScale)},
        {"default_coefficient", numberJson(subject.defaultCoefficient)},
        {"course_count", subject.courseCount},
        {"average_coefficient",
         numberJson(oneDecimal(subject.averageCoefficient.value_or(subject.defaultCoefficient)))},
        {"status", subject.status == kArchivedStatus ? "Archivée" : "Active"}});
  }
  return rows;
}

// The column keys match the keys of each row from subjectsListExportRows, and the number columns
// align right.
std::vector<TableColumn> subjectExportColumns() {
  return {{"name", "Matière"},
          {"short_name", "Abréviation"},
          {"cycle_scope", "Cycle"},
          {"default_scale", "Barème par défaut", CellKind::kNumber, CellAlign::kRight},
          {"default_coefficient", "Coefficient par défaut", CellKind::kNumber, CellAlign::kRight},
          {"course_count", "Cours associés", CellKind::kNumber, CellAlign::kRight},
          {"average_coefficient", "Coefficient moyen", CellKind::kNumber, CellAlign::kRight},
          {"status", "Statut", CellKind::kStatus}};
}

std::optional<SubjectDetail> subjectDetail(const ReadView& view, std::string_view yearId,
                                           std::string_view subjectId) {
  const RecordPtr subject = view.record(kSubjectRecord, subjectId);
  // An unknown or archived subject has no page.
  if (!subject || dataText(*subject, {"status"}) == kArchivedStatus) return std::nullopt;
  SubjectDetail detail;
  // The row's course count and average come from yearCourseRecords, which keeps courses of any
  // status. The course list below comes from yearCourses, which drops archived ones, so the two
  // figures can differ.
  detail.record = subjectRow(*subject, yearCourseRecords(view, yearId));
  const RecordIndex classes(view, kClassRecord);
  // The sets count each teacher and each class once, and blank ids are left out.
  std::set<std::string> teachers;
  std::set<std::string> classIds;
  int64_t progressSum = 0;
  int64_t progressCount = 0;
  // yearCourses returns its rows by value, so each kept row can be moved into the detail.
  for (CourseRow& course : yearCourses(view, yearId)) {
    if (course.subjectId != subjectId) continue;
    if (!course.teacherId.empty()) teachers.insert(course.teacherId);
    if (!course.classId.empty()) classIds.insert(course.classId);
    if (course.progress) {
      progressSum += *course.progress;
      ++progressCount;
    }
    std::string cycle = classes.text(course.classId, "cycle");
    detail.courses.push_back({std::move(course), std::move(cycle)});
  }
  detail.teacherCount = static_cast<int64_t>(teachers.size());
  detail.classCount = static_cast<int64_t>(classIds.size());
  if (progressCount > 0) {
    // For example, progresses 50, 67 and none give (50 + 67) ÷ 2 = 58.5, which rounds to 59.
    // Courses without progress do not lower the mean.
    detail.averageProgress = static_cast<int>(
        std::lround(static_cast<double>(progressSum) / static_cast<double>(progressCount)));
  }
  return detail;
}

Json toJson(const SubjectDetail& detail) {
  Json record = toJson(detail.record);
  // The colour is added here because the subject row's JSON leaves it out.
  record["color"] = detail.record.color;
  Json courses = Json::array();
  for (const SubjectCourse& item : detail.courses) {
    Json course = toJson(item.course);
    course["class_cycle"] = item.classCycle;
    courses.push_back(std::move(course));
  }
  return Json{
      {"record", std::move(record)},
      {"courses", std::move(courses)},
      {"teacher_count", detail.teacherCount},
      {"class_count", detail.classCount},
      {"average_progress", detail.averageProgress ? Json(*detail.averageProgress) : Json(nullptr)}};
}

}  // namespace vantrel
