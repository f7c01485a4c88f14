#pragma once
// The courses of a school year as every area reads them: the course list, the class file's
// teaching tab, a teacher's assignments, a subject's associated courses. A course is the
// teaching of one subject in one class for one year, with its teacher, coefficient and weekly
// volume; its progress comes from its chapters (`course_chapter` records).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/read_view.h"
#include "support/json.h"

namespace vantrel {

struct CourseRow {
  std::string id, classId, className, subjectId, subjectName, teacherId, teacherName,
      teacherMatricule;
  double coefficient = 1;  // a missing or 0 coefficient reads as 1
  int64_t weeklyMinutes = 0;
  std::optional<int> progress;  // none for a course without chapters
  std::string status;           // "active" when blank
};

// The non-archived courses of the year (of the class, when one is given), in record order.
// Names are those of the class, subject and teacher records ("" when a record is missing).
std::vector<CourseRow> yearCourses(const ReadView& view, std::string_view yearId,
                                   std::string_view classId = {});

// The row of one course whatever its year and status; nothing when the view lacks it.
std::optional<CourseRow> courseRow(const ReadView& view, std::string_view courseId);

// The chapters of each course: how many, and how many are "completed".
struct ChapterCount {
  int64_t all = 0;
  int64_t completed = 0;
};
std::unordered_map<std::string, ChapterCount> chapterCounts(const ReadView& view);

// round(100 × completed ÷ all); none without chapters.
std::optional<int> courseProgress(const ChapterCount& count);

// A course's coefficient as stored: a missing, 0 or unreadable value reads as 1.
double courseCoefficient(const Json& data);
// A course's weekly minutes as stored, 0 when missing.
int64_t courseWeeklyMinutes(const Json& data);

// The course row of the course list ({id, class_id, class_name, subject_id, subject_name,
// teacher_id, teacher_name, teacher_matricule, coefficient, weekly_minutes, progress,
// status}); a missing teacher, an unknown progress are null.
Json toJson(const CourseRow& row);

}  // namespace vantrel
