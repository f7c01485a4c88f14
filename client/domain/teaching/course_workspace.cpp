/*
 * Assembles a course's file: the course row plus its year, subject code, counts of active
 * enrollments, chapters and non-archived evaluations, and the period it consults. classPeriods
 * gathers the year's periods that apply to the course's class. consultedPeriod picks one of them
 * by trying, in order, the requested id, a period at the same position, the first open period and
 * the first period. courseFile runs these reads and returns nothing when the course is missing,
 * archived or of another year. toJson adds the file's fields to the course row's JSON and sets an
 * empty evaluation list.
 */
#include "teaching/course_workspace.h"

#include <algorithm>
#include <vector>

#include "records/accessors.h"
#include "teaching/teaching_records.h"
#include "years/school_years.h"

namespace vantrel {
namespace {

// A candidate period for a class. Its position is at least 1 once classPeriods has read it.
struct ClassPeriod {
  std::string id;
  std::string name;
  double position = 1;
  std::string status;
};

// The year's periods that apply to the class, by position (equal positions keep record order).
std::vector<ClassPeriod> classPeriods(const ReadView& view, std::string_view yearId,
                                      std::string_view classId) {
  // This is the class's grading profile. It stays empty when the class is unknown, and then only
  // periods with no profile pass the section test.
  std::string section;
  if (const RecordPtr schoolClass = view.record(kClassRecord, classId)) {
    section = dataText(*schoolClass, {"gradingProfileId"});
  }
  std::vector<ClassPeriod> periods;
  for (const RecordPtr& record : view.records(kPeriodRecordType)) {
    const Json data = record->parsedData();
    if (fieldText(data, {"schoolYearId"}) != yearId) continue;
    // A period with no status counts as "draft". It is kept, but it can never be picked as the
    // open one.
    if (recordStatusOr(data, "draft") == kArchivedStatus) continue;
    const std::string periodSection = fieldText(data, {"gradingProfileId"});
    // A period tied to a profile applies only to classes of that profile, while a period with no
    // profile applies to every class.
    if (!periodSection.empty() && periodSection != section) continue;
    const std::string periodClass = fieldText(data, {"classId"});
    if (!periodClass.empty() && periodClass != classId) continue;
    double position = fieldNumber(data, {"position"});
    // Positions below 1 are raised to 1, so they sort together with position 1.
    if (position < 1) position = 1;
    periods.push_back({std::string(record->entityId()), fieldText(data, {"name"}), position,
                       recordStatusOr(data, "draft")});
  }
  // stable_sort keeps record order among equal positions, and that order decides which period is
  // the first open one or the first one.
  std::stable_sort(periods.begin(), periods.end(), [](const ClassPeriod& a, const ClassPeriod& b) {
    return a.position < b.position;
  });
  return periods;
}

}  // namespace

std::string consultedPeriod(const ReadView& view, std::string_view yearId, std::string_view classId,
                            std::string_view requestedPeriodId) {
  const std::vector<ClassPeriod> periods = classPeriods(view, yearId, classId);
  if (periods.empty()) return "";
  if (!requestedPeriodId.empty()) {
    for (const ClassPeriod& period : periods) {
      if (period.id == requestedPeriodId) return period.id;
    }
    // A requested period that does not apply to this class maps to the class's period at the same
    // position. For example, asking for another class's position-2 period yields this class's
    // position-2 period. The positions are compared for exact equality.
    if (const RecordPtr requested = view.record(kPeriodRecordType, requestedPeriodId)) {
      double position = fieldNumber(requested->parsedData(), {"position"});
      // The requested position is raised to 1 in the same way as in classPeriods, so both sides
      // compare alike.
      if (position < 1) position = 1;
      for (const ClassPeriod& period : periods) {
        if (period.position == position) return period.id;
      }
    }
  }
  // When there is no usable request, the first open period in position order wins; otherwise the
  // first period is used.
  for (const ClassPeriod& period : periods) {
    if (period.status == "open") return period.id;
  }
  return periods.front().id;
}

std::optional<CourseFile> courseFile(const ReadView& view, std::string_view courseId,
                                     std::string_view yearId, std::string_view requestedPeriodId) {
  const RecordPtr record = view.record(kCourseRecord, courseId);
  // The record is read here as well as through courseRow because the version and the year come
  // from the record itself.
  if (!record) return std::nullopt;
  std::optional<CourseRow> course = courseRow(view, courseId);
  // courseRow also returns archived courses, so the status is checked here.
  if (!course || course->status == kArchivedStatus) return std::nullopt;
  CourseFile file;
  file.course = std::move(*course);
  file.version = record->version();
  file.yearId = dataText(*record, {"schoolYearId"});
  // An empty yearId accepts a course of any year.
  if (!yearId.empty() && file.yearId != yearId) return std::nullopt;
  if (const RecordPtr year = view.record(kYearRecordType, file.yearId)) {
    file.yearName = dataText(*year, {"name"});
  }
  if (const RecordPtr subject = view.record(kSubjectRecord, file.course.subjectId)) {
    file.subjectCode = dataText(*subject, {"shortName"});
  }
  // Only enrollments whose status is exactly "active" count, and only for the course's class and
  // year. Every enrollment record is scanned.
  for (const RecordPtr& enrollment : view.records(kEnrollmentRecord)) {
    const Json data = enrollment->parsedData();
    if (fieldText(data, {"classId"}) == file.course.classId &&
        fieldText(data, {"schoolYearId"}) == file.yearId &&
        fieldText(data, {"status"}) == "active") {
      ++file.studentCount;
    }
  }
  const auto chapters = chapterCounts(view);
  if (const auto count = chapters.find(file.course.id); count != chapters.end()) {
    file.chapterCount = count->second.all;
    file.completedChapterCount = count->second.completed;
  }
  // Every evaluation whose status is not "archived" counts, including one with no status.
  for (const RecordPtr& evaluation : view.records("evaluation")) {
    if (dataText(*evaluation, {"courseId"}) != courseId) continue;
    if (dataText(*evaluation, {"status"}) == kArchivedStatus) continue;
    ++file.evaluationCount;
  }
  // Periods are chosen within the year stored on the course record, not the yearId argument.
  file.periodId = consultedPeriod(view, file.yearId, file.course.classId, requestedPeriodId);
  // When no period was found, periodId is empty and periodName stays empty.
  if (const RecordPtr period = view.record(kPeriodRecordType, file.periodId)) {
    file.periodName = dataText(*period, {"name"});
  }
  return file;
}

Json toJson(const CourseFile& file) {
  Json record = toJson(file.course);
  record["subject_code"] = file.subjectCode;
  record["year_id"] = file.yearId;
  record["year_name"] = file.yearName;
  record["version"] = file.version;
  record["student_count"] = file.studentCount;
  record["chapter_count"] = file.chapterCount;
  record["completed_chapter_count"] = file.completedChapterCount;
  record["evaluation_count"] = file.evaluationCount;
  record["period_id"] = nullableText(file.periodId);
  record["period_name"] = nullableText(file.periodName);
  // The period average and the evaluation rows come from the grade entry and results areas,
  // which read the course through courseFile: until they are built the file has none.
  record["period_average"] = nullptr;
  return Json{{"record", std::move(record)}, {"evaluations", Json::array()}};
}

}  // namespace vantrel
