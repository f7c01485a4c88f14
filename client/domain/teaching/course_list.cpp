/*
 * Serves the courses list screen and its export from the rows that yearCourses gives for the year.
 * Both functions build one ListEntry per course in the course order, so each position that
 * queryList or matchingEntries returns indexes straight back into the course vector. The page
 * keeps only the slice's rows, while the export keeps every match.
 */
#include "teaching/course_list.h"

#include "grading/stored_values.h"

namespace vantrel {
namespace {

std::vector<ListEntry> courseEntries(const std::vector<CourseRow>& courses) {
  std::vector<ListEntry> entries;
  entries.reserve(courses.size());
  for (const CourseRow& course : courses) {
    entries.push_back(
        ListEntry{.searchTexts = {course.className, course.subjectName, course.teacherName},
                  .fields = {{"classId", course.classId}, {"subjectId", course.subjectId}}});
  }
  return entries;
}

}  // namespace

CourseListPage queryCoursesList(const ReadView& view, std::string_view yearId,
                                const ListQuery& query) {
  std::vector<CourseRow> courses = yearCourses(view, yearId);
  CourseListPage page;
  page.slice = queryList(courseEntries(courses), query);
  // `courses` is this call's own copy of the year's rows, so each row the slice picks can be moved
  // out rather than copied.
  for (size_t position : page.slice.rows) page.rows.push_back(std::move(courses[position]));
  return page;
}

std::vector<Json> coursesListExportRows(const ReadView& view, std::string_view yearId,
                                        const ListQuery& query) {
  const std::vector<CourseRow> courses = yearCourses(view, yearId);
  std::vector<Json> rows;
  for (size_t position : matchingEntries(courseEntries(courses), query)) {
    const CourseRow& course = courses[position];
    // A course without a teacher shows "Non affecté". The meta field holds the matricule as it was
    // read, which is empty when no teacher record was found.
    rows.push_back(Json{
        {"class_name", course.className},
        {"subject_name", course.subjectName},
        {"teacher_name",
         {{"value", course.teacherName.empty() ? std::string("Non affecté") : course.teacherName},
          {"meta", course.teacherMatricule}}},
        {"coefficient", numberJson(course.coefficient)},
        {"progress", course.progress ? Json(*course.progress) : Json(nullptr)}});
  }
  return rows;
}

}  // namespace vantrel
