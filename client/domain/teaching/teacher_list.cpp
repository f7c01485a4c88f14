/*
 * Builds the teachers list page and its export from the teacher rows of the year. The subject
 * filter is applied here by hand and removed from the query. Each teacher then becomes a list
 * entry searched on name, matricule and phone and filtered on employment status. The generic list
 * query returns positions into the teacher vector, which are mapped back to rows. The page and the
 * export share this path, but the export takes every match and writes the status label instead of
 * the code.
 */
#include "teaching/teacher_list.h"

#include <set>
#include <string>

#include "teaching/course_rows.h"

namespace vantrel {
namespace {

// The teachers the query's subject filter keeps, and the query left with the other filters.
std::vector<TeacherRow> teachersOfSubject(const ReadView& view, std::string_view yearId,
                                          ListQuery& query) {
  std::vector<TeacherRow> teachers = listTeacherRows(view, yearId);
  const auto filter = query.filters.find("subjectId");
  if (filter == query.filters.end()) return teachers;
  const std::string subjectId = filter->second;
  // Removed because the entries built below carry only employmentStatus as a field, so subjectId
  // is matched here instead. An empty value is still removed and keeps every teacher.
  query.filters.erase(filter);
  if (subjectId.empty()) return teachers;
  std::set<std::string> teaching;
  // A teacher counts for the subject when any year course in it names that teacher; courses
  // without a teacher are skipped.
  for (const CourseRow& course : yearCourses(view, yearId)) {
    if (course.subjectId == subjectId && !course.teacherId.empty()) {
      teaching.insert(course.teacherId);
    }
  }
  std::vector<TeacherRow> kept;
  for (TeacherRow& teacher : teachers) {
    if (teacher.primarySubjectId == subjectId || teaching.count(teacher.id) > 0) {
      kept.push_back(std::move(teacher));
    }
  }
  return kept;
}

// Entries are built in the same order as teachers, so a position returned by the list query is an
// index into that vector.
std::vector<ListEntry> teacherEntries(const std::vector<TeacherRow>& teachers) {
  std::vector<ListEntry> entries;
  entries.reserve(teachers.size());
  for (const TeacherRow& teacher : teachers) {
    entries.push_back(ListEntry{.searchTexts = {teacher.fullName, teacher.matricule, teacher.phone},
                                .fields = {{"employmentStatus", teacher.employmentStatus}}});
  }
  return entries;
}

}  // namespace

TeacherListPage queryTeachersList(const ReadView& view, std::string_view yearId,
                                  const ListQuery& query) {
  ListQuery rest = query;
  std::vector<TeacherRow> teachers = teachersOfSubject(view, yearId, rest);
  TeacherListPage page;
  page.slice = queryList(teacherEntries(teachers), rest);
  // Rows are moved out of teachers, which is not read again after this.
  for (size_t position : page.slice.rows) page.rows.push_back(std::move(teachers[position]));
  return page;
}

std::vector<Json> teachersListExportRows(const ReadView& view, std::string_view yearId,
                                         const ListQuery& query) {
  ListQuery rest = query;
  const std::vector<TeacherRow> teachers = teachersOfSubject(view, yearId, rest);
  std::vector<Json> rows;
  // matchingEntries does not read the page, so the export holds every matching teacher.
  for (size_t position : matchingEntries(teacherEntries(teachers), rest)) {
    const TeacherRow& teacher = teachers[position];
    rows.push_back(Json{{"full_name", teacher.fullName},
                        {"matricule", teacher.matricule},
                        {"primary_subject_name", teacher.primarySubjectName},
                        {"phone", teacher.phone},
                        {"class_count", teacher.classCount},
                        {"weekly_minutes", teacher.weeklyMinutes},
                        {"employment_status", employmentStatusLabel(teacher.employmentStatus)}});
  }
  return rows;
}

std::vector<TableColumn> teacherExportColumns() {
  return {{"full_name", "Nom complet"},
          {"matricule", "Matricule"},
          {"primary_subject_name", "Matière principale"},
          {"phone", "Téléphone"},
          {"class_count", "Nombre de classes", CellKind::kNumber, CellAlign::kRight},
          {"weekly_minutes", "Volume hebdomadaire (min)", CellKind::kNumber, CellAlign::kRight},
          {"employment_status", "Statut", CellKind::kStatus}};
}

}  // namespace vantrel
