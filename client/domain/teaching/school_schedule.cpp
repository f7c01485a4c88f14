/*
 * Builds the school timetable from the year's active timetable sessions, resolving each session's
 * class, course, subject and teacher through record indexes. Each kept session becomes one
 * ScheduleRow. The rows are sorted by weekday, start time and French class order. The class
 * choices are collected from all rows before the query's class, weekday and search filters apply,
 * so the class list does not shrink with the query. The count text follows the rows that remain
 * after filtering.
 */
#include "teaching/school_schedule.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "records/accessors.h"
#include "records/search.h"
#include "support/french_text.h"
#include "teaching/teaching_records.h"

namespace vantrel {

// For example, 3 gives "Mercredi", 7 gives "Jour 7" and 0 gives "Jour 0".
std::string weekdayLabel(int64_t weekday) {
  static constexpr std::array<std::string_view, 6> kDays{"Lundi", "Mardi",    "Mercredi",
                                                         "Jeudi", "Vendredi", "Samedi"};
  // Weekday 1 maps to index 0, and the range check keeps the index inside the six labels.
  if (weekday >= 1 && weekday <= 6) return std::string(kDays[static_cast<size_t>(weekday - 1)]);
  return "Jour " + std::to_string(weekday);
}

SchoolSchedule schoolSchedule(const ReadView& view, std::string_view yearId,
                              const ScheduleQuery& query) {
  const RecordIndex classes(view, kClassRecord);
  const RecordIndex courses(view, kCourseRecord);
  const RecordIndex subjects(view, kSubjectRecord);
  const RecordIndex teachers(view, kTeacherRecord);

  std::vector<ScheduleRow> lines;
  for (const RecordPtr& session : view.records(kTimetableSessionRecord)) {
    const Json data = session->parsedData();
    // An empty year keeps no session, so the page is empty.
    if (yearId.empty() || fieldText(data, {"schoolYearId"}) != yearId) continue;
    // Only sessions whose status reads as "active" are kept.
    if (recordStatusOr(data) != "active") continue;
    ScheduleRow row;
    row.classId = fieldText(data, {"classId"});
    const Json* schoolClass = classes.find(row.classId);
    // The class is required before anything else is read, since the row's name and choice entry
    // come from it.
    if (!schoolClass) continue;  // no class, or one the post does not see
    row.id = std::string(session->entityId());
    row.className = fieldText(*schoolClass, {"name"});
    const double weekday = fieldNumber(data, {"weekday"});
    // A stored weekday is rounded to the nearest whole day, so 2.6 gives 3.
    row.weekday = static_cast<int64_t>(std::llround(weekday));
    row.dayLabel = weekdayLabel(row.weekday);
    row.startsAt = fieldText(data, {"startsAt"});
    row.endsAt = fieldText(data, {"endsAt"});
    row.timeLabel = row.startsAt + " – " + row.endsAt;
    const std::string courseId = fieldText(data, {"courseId"});
    const Json* course = courses.find(courseId);
    // A session whose course is unknown is still listed, with an empty subject name.
    if (course) row.subjectName = subjects.text(fieldText(*course, {"subjectId"}), "name");
    std::string teacherId = fieldText(data, {"teacherId"});
    // The session's own teacher wins, and the course's teacher is used only when the session names
    // none.
    if (teacherId.empty() && course) teacherId = fieldText(*course, {"teacherId"});
    const Json* teacher = teachers.find(teacherId);
    row.teacherName = teacher ? teacherFirstLastName(*teacher) : std::string();
    row.room = fieldText(data, {"roomName"});
    if (row.room.empty()) row.room = fieldText(data, {"roomId"});
    lines.push_back(std::move(row));
  }
  // startsAt compares as text, which orders correctly for "HH:MM" values. Ties fall back to French
  // class-name order, and stable_sort keeps record order after that.
  std::stable_sort(lines.begin(), lines.end(), [](const ScheduleRow& a, const ScheduleRow& b) {
    if (a.weekday != b.weekday) return a.weekday < b.weekday;
    if (a.startsAt != b.startsAt) return a.startsAt < b.startsAt;
    return compareFrench(a.className, b.className) < 0;
  });

  SchoolSchedule schedule;
  for (const ScheduleRow& line : lines) {
    // A linear lookup keeps one choice per class id, labelled with the name from that class's
    // first row in sorted order.
    const bool listed = std::any_of(schedule.classes.begin(), schedule.classes.end(),
                                    [&](const TeachingChoice& c) { return c.id == line.classId; });
    if (!listed) schedule.classes.push_back({line.classId, line.className});
  }
  // The choices are then ordered by label in French order, independently of the row order.
  std::stable_sort(schedule.classes.begin(), schedule.classes.end(),
                   [](const TeachingChoice& a, const TeachingChoice& b) {
                     return compareFrench(a.label, b.label) < 0;
                   });

  for (ScheduleRow& line : lines) {
    if (!query.classId.empty() && line.classId != query.classId) continue;
    // A query weekday of 0 keeps every day.
    if (query.weekday != 0 && line.weekday != query.weekday) continue;
    // The search looks at class, subject, teacher and room together, so a match in any one of them
    // keeps the line.
    if (!matchesSearch({line.className, line.subjectName, line.teacherName, line.room},
                       query.search)) {
      continue;
    }
    schedule.rows.push_back(std::move(line));
  }
  const std::size_t count = schedule.rows.size();
  // "séance" is used for 0 or 1 and "séances" from 2 upward, so 0 gives "0 séance" and 3 gives "3
  // séances".
  schedule.countText = std::to_string(count) + (count > 1 ? " séances" : " séance");
  return schedule;
}

Json toJson(const ScheduleRow& row) {
  return Json{{"id", row.id},
              {"weekday", row.weekday},
              {"day_label", row.dayLabel},
              {"starts_at", row.startsAt},
              {"ends_at", row.endsAt},
              {"time_label", row.timeLabel},
              {"class_id", row.classId},
              {"class_name", row.className},
              {"subject_name", row.subjectName},
              {"teacher_name", row.teacherName.empty() ? "Non affecté" : row.teacherName},
              {"room", row.room.empty() ? "—" : row.room}};
}

}  // namespace vantrel
