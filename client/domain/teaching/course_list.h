#pragma once
// The courses list (CRS-001, the `courses.list` data port) through the generic list query: the
// year's non-archived courses in record order; the search reads the class, subject and
// teacher names; the filters "classId" and "subjectId" compare the course's class and subject.

#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "screens/list_query.h"
#include "support/json.h"
#include "teaching/course_rows.h"

namespace vantrel {

struct CourseListPage {
  std::vector<CourseRow> rows;
  ListSlice slice;
};

CourseListPage queryCoursesList(const ReadView& view, std::string_view yearId,
                                const ListQuery& query);

// Every matching course as the cells of the list's columns: class_name, subject_name,
// teacher_name ({value: the name or "Non affecté", meta: the matricule}), coefficient and
// progress (null when unknown).
std::vector<Json> coursesListExportRows(const ReadView& view, std::string_view yearId,
                                        const ListQuery& query);

}  // namespace vantrel
