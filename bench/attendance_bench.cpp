// vantrel_attendance_bench: how fast a class's attendance for a month is listed on the large
// generated school (school_generator.h), to which the bench adds the attendance of October
// 2026: every pupil of every class marked on each school day (Monday to Friday; one entry in
// twelve an absence, one in twenty-five a lateness), some 46 000 entries.
//
// Timed on the read models themselves (what the attendance.classMonth method calls): the
// first list when the school is opened, which reads every entry (printed, without target);
// the first list after a day's sheet of the class is saved, which brings the kept index of
// the year's entries up to date from the entries the save wrote (attendance_records.h); and
// the median of the next 30, which find the index kept (records/derived_values.h). Target:
// ≤ 20 ms for the last two. The day sheet of the class, on the records after the save, is
// printed beside them.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "attendance/attendance_sheet.h"
#include "attendance/attendance_summary.h"
#include "records/derived_values.h"
#include "records/read_view.h"
#include "records/record.h"
#include "school_generator.h"
#include "support/calendar_date.h"

namespace vantrel::bench {
namespace {

using Stopwatch = std::chrono::steady_clock;
constexpr double kTargetMs = 20;

double millisSince(Stopwatch::time_point start) {
  return std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
}

RecordPtr eventRecord(const std::string& schoolId, const std::string& id, const Json& data) {
  RecordFields fields;
  fields.schoolId = schoolId;
  fields.entityType = "attendance_event";
  fields.entityId = id;
  fields.version = 1;
  fields.data = objectText(data);
  fields.clientUpdatedAt = "2026-10-31T18:00:00.000Z";
  return makeRecord(fields);
}

// October 2026's school days for every active enrollment of the year.
std::vector<RecordPtr> octoberAttendance(const OfflineState& state, const std::string& yearId) {
  std::vector<std::string> days;
  for (int day = 1; day <= 31; ++day) {
    const std::string date = "2026-10-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
    const std::chrono::weekday weekday(*parseIsoDate(date));
    if (weekday != std::chrono::Saturday && weekday != std::chrono::Sunday) days.push_back(date);
  }
  std::vector<RecordPtr> events;
  size_t counter = 0;
  for (const RecordPtr& record : state.records.ofType("student_enrollment")) {
    const Json enrollment = record->parsedData();
    for (const std::string& day : days) {
      ++counter;
      const std::string kind =
          counter % 12 == 0 ? "absence" : (counter % 25 == 0 ? "lateness" : "presence");
      const std::string id = "att-" + std::to_string(counter);
      events.push_back(
          eventRecord(state.schoolId, id,
                      {{"id", id},
                       {"schoolId", state.schoolId},
                       {"schoolYearId", yearId},
                       {"studentId", enrollment.value("studentId", "")},
                       {"enrollmentId", std::string(record->entityId())},
                       {"classId", enrollment.value("classId", "")},
                       {"occurredOn", day},
                       {"kind", kind},
                       {"durationMinutes", kind == "lateness" ? Json(10) : Json(nullptr)},
                       {"reason", nullptr},
                       {"justificationStatus", kind == "presence" ? "not_required" : "pending"}}));
    }
  }
  return events;
}

void line(const char* what, double ms, bool targeted) {
  if (targeted) {
    std::printf("%-52s %8.2f ms (objectif ≤ %.0f ms) %s\n", what, ms, kTargetMs,
                ms <= kTargetMs ? "atteint" : "NON ATTEINT");
  } else {
    std::printf("%-52s %8.2f ms\n", what, ms);
  }
}

int run() {
  std::fprintf(stderr, "Génération de l’école…\n");
  const OfflineState state = generateSchool({}, 20261215);
  const std::string yearId(state.records.ofType("school_year").front()->entityId());
  std::vector<RecordPtr> all = state.records.all();
  const std::vector<RecordPtr> events = octoberAttendance(state, yearId);
  all.insert(all.end(), events.begin(), events.end());
  const RecordSet records = RecordSet::from(all);
  std::printf("École générée : %zu enregistrements, dont %zu présences d’octobre 2026\n",
              records.size(), events.size());

  const std::string classId(records.ofType("class").front()->entityId());
  const std::optional<ActivePostContext> direction = ActivePostContext{
      state.schoolId, "bench", "direction", {"attendance.read", "attendance.write"}, {}};
  const auto derived = std::make_shared<DerivedValues>();
  const ReadView view(records, {}, nullptr, derived);

  const auto month = [&](const ReadView& view) {
    return classAttendanceMonth(view, state.schoolId, yearId, classId, "2026-10", "2026-10-31",
                                direction);
  };
  Stopwatch::time_point start = Stopwatch::now();
  ClassAttendanceMonth listed = month(view);
  const double opening = millisSince(start);

  // A day's sheet of the class saved: its entries of the 30th rewritten as absences.
  RecordSet::Editor editor(records);
  for (const RecordPtr& record : records.ofType("attendance_event")) {
    Json data = record->parsedData();
    if (data["classId"] != classId || data["occurredOn"] != "2026-10-30") continue;
    data["kind"] = "absence";
    editor.put(eventRecord(state.schoolId, std::string(record->entityId()), data));
  }
  const RecordSet changed = editor.finish();
  const ReadView afterSave(changed, {}, nullptr, derived);
  start = Stopwatch::now();
  listed = month(afterSave);
  const double afterChange = millisSince(start);

  std::vector<double> next;
  for (int i = 0; i < 30; ++i) {
    start = Stopwatch::now();
    listed = month(afterSave);
    next.push_back(millisSince(start));
  }
  std::sort(next.begin(), next.end());
  const double median = next[next.size() / 2];
  std::printf("Classe %s : %zu élèves, taux du mois %s\n", listed.className.c_str(),
              listed.rows.size(), listed.rateText.c_str());
  line("Présences du mois d’une classe, à l’ouverture", opening, false);
  line("Présences du mois d’une classe, après un enregistrement", afterChange, true);
  line("Présences du mois d’une classe, médiane des suivantes", median, true);

  start = Stopwatch::now();
  const AttendanceSheet sheet =
      getAttendanceSheet(afterSave, state.schoolId, yearId,
                         {.classId = classId, .date = "2026-10-15"}, "2026-10-31", direction);
  line("Feuille du jour de la classe", millisSince(start), false);
  return afterChange <= kTargetMs && median <= kTargetMs && !sheet.rows.empty() ? 0 : 1;
}

}  // namespace
}  // namespace vantrel::bench

int main() {
  return vantrel::bench::run();
}
