#pragma once
// A course's file (CRS-010, `courses.workspace`): the course with its class, subject and
// teacher, its enrolled students, chapters and evaluations, and the period the file consults.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/read_view.h"
#include "support/json.h"
#include "teaching/course_rows.h"

namespace vantrel {

struct CourseFile {
  CourseRow course;
  std::string subjectCode;  // the subject's short name
  std::string yearId;
  std::string yearName;
  int64_t version = 0;
  int64_t studentCount = 0;  // "active" enrollments of the class in the course's year
  int64_t chapterCount = 0;
  int64_t completedChapterCount = 0;
  int64_t evaluationCount = 0;  // the course's evaluations that are not archived
  // The period consulted: the one asked for when it applies to the class, else the class's
  // period of the same position, else its first open one, else its first one.
  std::string periodId;
  std::string periodName;
};

// The period the file of a course of `classId` consults, among the year's periods that apply
// to the class (its section's or every section's, not archived, not another class's), in
// position order; "" when the class has none.
std::string consultedPeriod(const ReadView& view, std::string_view yearId, std::string_view classId,
                            std::string_view requestedPeriodId);

// Nothing when the course is unknown, archived, or of another year than `yearId` (the year the
// screens work in; "" checks no year).
std::optional<CourseFile> courseFile(const ReadView& view, std::string_view courseId,
                                     std::string_view yearId, std::string_view requestedPeriodId);

// {record: the course row with subject_code, year_id, year_name, version, student_count,
// chapter_count, completed_chapter_count, evaluation_count, period_id, period_name,
// period_average; evaluations: []}.
Json toJson(const CourseFile& file);

}  // namespace vantrel
