/*
 * Builds the course rows that the teaching screens share. Each course record's class, subject and
 * teacher are resolved through record indexes, and its progress comes from per-course chapter
 * counts. chapterCounts and yearCourses keep their results in the view's derived values, each
 * under a key and the list of record types it depends on. CourseNames gathers the lookups once, so
 * reading many rows builds the indexes only once. courseRow reads a single course without the
 * cache and without the year or status filters, and toJson gives a row the list's JSON shape.
 */
#include "teaching/course_rows.h"

#include <cmath>

#include "grading/stored_values.h"
#include "records/accessors.h"
#include "records/derived_values.h"
#include "teaching/teaching_records.h"

namespace vantrel {

std::unordered_map<std::string, ChapterCount> chapterCounts(const ReadView& view) {
  using Counts = std::unordered_map<std::string, ChapterCount>;
  // One cached map serves the whole view and is rebuilt only when chapter records change.
  // Dereferencing the cached value returns a copy to the caller.
  return *view.derived<Counts>("teaching.chapterCounts", {kChapterRecord}, [&] {
    Counts counts;
    for (const RecordPtr& chapter : view.records(kChapterRecord)) {
      const Json data = chapter->parsedData();
      const std::string courseId = fieldText(data, {"courseId"});
      // Chapters that name no course are not counted anywhere.
      if (courseId.empty()) continue;
      ChapterCount& count = counts[courseId];
      ++count.all;
      // Any status other than exactly "completed" adds only to `all`.
      if (fieldText(data, {"status"}) == "completed") ++count.completed;
    }
    return counts;
  });
}

std::optional<int> courseProgress(const ChapterCount& count) {
  // This guards the division, so a course with zero chapters has no progress rather than 0 %.
  if (count.all <= 0) return std::nullopt;
  // For example, 2 completed of 3 gives 66.67, which rounds to 67. 1 of 8 gives 12.5, which rounds
  // half away from zero to 13.
  return static_cast<int>(
      std::lround(100.0 * static_cast<double>(count.completed) / static_cast<double>(count.all)));
}

double courseCoefficient(const Json& data) {
  const std::optional<double> stored = storedNumber(data, {"coefficient"});
  // A stored 0 is treated like a missing value, so the coefficient is never 0. A stored 2.5 gives
  // 2.5; a stored 0 or no value gives 1.
  return stored && *stored != 0 ? *stored : 1.0;
}

int64_t courseWeeklyMinutes(const Json& data) {
  const std::optional<double> stored = storedNumber(data, {"weeklyMinutes"});
  // The value is rounded to the nearest whole minute, so a stored 90.6 gives 91.
  return stored ? static_cast<int64_t>(std::llround(*stored)) : 0;
}

namespace {

// What a course row names beside the course: its class, subject and teacher, its chapters.
struct CourseNames {
  // The three indexes and the chapter counts are built once, so read can then be called for each
  // course without rereading the view.
  explicit CourseNames(const ReadView& view)
      : classes(view, kClassRecord),
        subjects(view, kSubjectRecord),
        teachers(view, kTeacherRecord),
        chapters(chapterCounts(view)) {}

  CourseRow read(const Record& record, const Json& data) const {
    CourseRow row;
    row.id = std::string(record.entityId());
    row.classId = fieldText(data, {"classId"});
    row.className = classes.text(row.classId, "name");
    row.subjectId = fieldText(data, {"subjectId"});
    row.subjectName = subjects.text(row.subjectId, "name");
    row.teacherId = fieldText(data, {"teacherId"});
    // Teacher name and matricule stay empty when the index finds no teacher for teacherId.
    if (const Json* teacher = teachers.find(row.teacherId)) {
      row.teacherName = teacherDisplayName(*teacher);
      row.teacherMatricule = fieldText(*teacher, {"matricule"});
    }
    row.coefficient = courseCoefficient(data);
    row.weeklyMinutes = courseWeeklyMinutes(data);
    const auto count = chapters.find(row.id);
    // A course missing from the counts keeps an empty progress. A course that is present has at
    // least one chapter, so courseProgress yields a value for it.
    if (count != chapters.end()) row.progress = courseProgress(count->second);
    row.status = recordStatusOr(data);
    return row;
  }

  RecordIndex classes;
  RecordIndex subjects;
  RecordIndex teachers;
  std::unordered_map<std::string, ChapterCount> chapters;
};

}  // namespace

std::vector<CourseRow> yearCourses(const ReadView& view, std::string_view yearId,
                                   std::string_view classId) {
  // An empty year gives no courses and never touches the cache.
  if (yearId.empty()) return {};
  // Every list and file of the teaching screens starts from the year's courses: they are read
  // once per change of the records they name.
  const auto yearRows = view.derived<std::vector<CourseRow>>(
      "teaching.yearCourses:" + std::string(yearId),
      {kCourseRecord, kClassRecord, kSubjectRecord, kTeacherRecord, kChapterRecord}, [&] {
        std::vector<CourseRow> rows;
        const CourseNames names(view);
        for (const RecordPtr& record : view.records(kCourseRecord)) {
          const Json data = record->parsedData();
          if (fieldText(data, {"schoolYearId"}) != yearId) continue;
          // Archived courses are dropped inside the cached build, so every caller of yearCourses
          // sees only the other ones. courseRow applies no such filter.
          if (recordStatusOr(data) == kArchivedStatus) continue;
          rows.push_back(names.read(*record, data));
        }
        return rows;
      });
  // The class filter runs over the cached year rows, so asking for a class copies matching rows
  // instead of reading the records again.
  if (classId.empty()) return *yearRows;
  std::vector<CourseRow> rows;
  for (const CourseRow& row : *yearRows) {
    if (row.classId == classId) rows.push_back(row);
  }
  return rows;
}

std::optional<CourseRow> courseRow(const ReadView& view, std::string_view courseId) {
  const RecordPtr record = view.record(kCourseRecord, courseId);
  if (!record) return std::nullopt;
  // A fresh CourseNames, chapter counts included, is built for this one row.
  return CourseNames(view).read(*record, record->parsedData());
}

Json toJson(const CourseRow& row) {
  return Json{{"id", row.id},
              {"class_id", row.classId},
              {"class_name", row.className},
              {"subject_id", row.subjectId},
              {"subject_name", row.subjectName},
              {"teacher_id", nullableText(row.teacherId)},
              {"teacher_name", nullableText(row.teacherName)},
              {"teacher_matricule", nullableText(row.teacherMatricule)},
              {"coefficient", numberJson(row.coefficient)},
              {"weekly_minutes", row.weeklyMinutes},
              {"progress", row.progress ? Json(*row.progress) : Json(nullptr)},
              {"status", row.status}};
}

}  // namespace vantrel
