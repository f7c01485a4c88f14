#pragma once
// The school timetable page ("Emploi du temps de l’école"): the active sessions of the year
// whose class is set and visible to the post, one line each, sorted by weekday, start time,
// then class name in French order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/read_view.h"
#include "support/json.h"
#include "teaching/course_forms.h"

namespace vantrel {

struct ScheduleRow {
  std::string id;
  int64_t weekday = 0;   // 1 = Monday … 7 = Sunday
  std::string dayLabel;  // "Lundi" … "Samedi", "Jour <n>" beyond
  std::string startsAt;  // "HH:MM"
  std::string endsAt;
  std::string timeLabel;  // "<start> – <end>"
  std::string classId;
  std::string className;
  std::string subjectName;  // of the session's course
  // The session's teacher, else the course's, first name then last name; "" for none.
  std::string teacherName;
  std::string room;  // `roomName`, else `roomId`; "" for none
};

struct ScheduleQuery {
  std::string search;   // over class, subject, teacher and room
  std::string classId;  // "" for every class
  int64_t weekday = 0;  // 0 for every day
};

struct SchoolSchedule {
  std::vector<ScheduleRow> rows;        // the lines the query keeps
  std::vector<TeachingChoice> classes;  // the classes of the year's lines, by name
  std::string countText;                // "<n> séance", "<n> séances"
};

// "Lundi" … "Samedi" for 1 … 6, "Jour <n>" otherwise.
std::string weekdayLabel(int64_t weekday);

SchoolSchedule schoolSchedule(const ReadView& view, std::string_view yearId,
                              const ScheduleQuery& query);

// {id, weekday, day_label, starts_at, ends_at, time_label, class_id, class_name,
// subject_name, teacher_name ("Non affecté" for none), room ("—" for none)}.
Json toJson(const ScheduleRow& row);

}  // namespace vantrel
