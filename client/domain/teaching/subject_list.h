#pragma once
// The subject catalog's list (SUB-001, the `subjects.list` data port) through the generic
// list query, and a subject's page (SUB-010, `subjects.detail`). The search reads a subject's
// name and short name; the filter "cycle" compares its cycle scope. Record order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "screens/list_query.h"
#include "screens/screen_specification.h"
#include "support/json.h"
#include "teaching/course_rows.h"
#include "teaching/subjects.h"

namespace vantrel {

struct SubjectListPage {
  std::vector<SubjectRow> rows;
  ListSlice slice;
};

SubjectListPage querySubjectsList(const ReadView& view, std::string_view yearId,
                                  const ListQuery& query);

// Every matching subject as the cells of subjectExportColumns: the average coefficient, else
// the default one, to one decimal; the status "Active" or "Archivée".
std::vector<Json> subjectsListExportRows(const ReadView& view, std::string_view yearId,
                                         const ListQuery& query);

// Name, abbreviation, cycle, default scale, default coefficient, course count, average
// coefficient, status.
std::vector<TableColumn> subjectExportColumns();

// A course of the subject page: the course row and its class's cycle.
struct SubjectCourse {
  CourseRow course;
  std::string classCycle;
};

// The subject page.
struct SubjectDetail {
  SubjectRow record;
  std::vector<SubjectCourse> courses;  // the year's non-archived courses of the subject
  int64_t teacherCount = 0;            // distinct teachers of those courses
  int64_t classCount = 0;              // distinct classes
  // The mean of the known progresses, rounded; none when no course has one.
  std::optional<int> averageProgress;
};

// Nothing when the subject is unknown or archived.
std::optional<SubjectDetail> subjectDetail(const ReadView& view, std::string_view yearId,
                                           std::string_view subjectId);

// {record: the subject row with color, courses: [course row + class_cycle], teacher_count,
// class_count, average_progress}.
Json toJson(const SubjectDetail& detail);

}  // namespace vantrel
