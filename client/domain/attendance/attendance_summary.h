#pragma once
// What the attendance entries add up to, for the screens that show more than one day: a
// pupil's "Vie scolaire" tab (his entries and incidents of the year with their counts and his
// attendance rate), a class's month (one line per pupil, one cell per day) and the attendance
// rate of a class over the year, which the class file shows as "Présence".
//
// The rate counts the days that have an entry: present or late ÷ recorded, in percent, rounded
// to the nearest whole number; a day without an entry counts neither way, so that a class
// marked on some days only is not shown absent the others. Without any entry there is no rate.
//
// Pure functions of the read view.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "attendance/attendance_records.h"
#include "attendance/discipline_register.h"
#include "records/read_view.h"

namespace vantrel {

// Entries counted by kind, and the absences and lateness by justification.
struct AttendanceTally {
  size_t present = 0;
  size_t absent = 0;
  size_t late = 0;
  size_t unjustified = 0;  // absences and lateness "unjustified"
  size_t pending = 0;      // absences and lateness "pending" ("À vérifier")
  size_t totalLateMinutes = 0;

  void add(const AttendanceEventRecord& event);
  size_t recorded() const { return present + absent + late; }
  std::optional<int> ratePercent() const;
};

// "<n> %" with a no-break space, as the interface writes every percentage ("95 %"), or `none`
// without a rate.
std::string attendanceRateText(const std::optional<int>& percent, std::string_view none);

// One entry of the pupil's tab.
struct StudentLifeEntry {
  std::string id;
  std::string occurredOn;
  std::string kind;
  std::string kindLabel;
  std::optional<int64_t> durationMinutes;
  std::string justificationStatus;
  std::string justificationLabel;
  std::string reason;
};

struct StudentLifeFile {
  std::string studentId;
  bool showsAttendance = false;  // attendance.read
  bool showsDiscipline = false;  // discipline.read
  AttendanceTally tally;
  std::optional<int> ratePercent;
  std::string rateText;                   // "<n> %" or "Non calculée"
  std::vector<StudentLifeEntry> entries;  // absences and lateness, the latest first
  std::vector<DisciplineRow> incidents;   // the latest first
  std::string incidentCountText;          // "<n> incident(s)"
  std::string emptyText;  // "Aucune absence ni aucun manquement cette année." when both are empty
};

// The pupil's year, for a post with attendance.read or discipline.read (each part with its own
// right; the guard's refusal without either). None for a pupil of another school, or one whose
// class of the year is outside the post's sections. Presences are counted but not listed.
std::optional<StudentLifeFile> getStudentLifeFile(const ReadView& view, std::string_view schoolId,
                                                  std::string_view yearId,
                                                  std::string_view studentId,
                                                  const std::optional<ActivePostContext>& acting);

struct ClassMonthRow {
  std::string enrollmentId;
  std::string studentId;
  std::string fullName;
  std::string matricule;
  std::vector<std::string> kinds;  // one per day of the month, "not_recorded" without entry
  AttendanceTally tally;
  std::string rateText;  // "<n> %" or "Non calculée"
};

struct ClassAttendanceMonth {
  std::string classId;
  std::string className;
  std::string month;              // "yyyy-mm"
  std::vector<std::string> days;  // every day of the month, "yyyy-mm-dd"
  std::vector<ClassMonthRow> rows;
  AttendanceTally tally;  // the class's
  std::optional<int> ratePercent;
  std::string rateText;  // "<n> %" or "Non disponible"
};

// The month of a class the post sees (attendance.read): its pupils actively enrolled, in the
// sheet's order. `month` is "yyyy-mm"; another text means the month of `today`. "Classe
// introuvable." for a class that is not one of the year's the post sees.
ClassAttendanceMonth classAttendanceMonth(const ReadView& view, std::string_view schoolId,
                                          std::string_view yearId, std::string_view classId,
                                          std::string_view month, std::string_view today,
                                          const std::optional<ActivePostContext>& acting);

struct AttendanceRate {
  std::optional<int> percent;
  std::string text;  // "<n> %" or "Non disponible"
};

// The pupil's rate over his entries of the year, text "Non calculée" without one — the
// "Présence" of his file (attendance.read).
AttendanceRate studentAttendanceRate(const ReadView& view, std::string_view yearId,
                                     std::string_view studentId,
                                     const std::optional<ActivePostContext>& acting);

// The class's rate over the year's entries its pupils actively enrolled took in it
// (attendance.read).
AttendanceRate classAttendanceRate(const ReadView& view, std::string_view schoolId,
                                   std::string_view yearId, std::string_view classId,
                                   const std::optional<ActivePostContext>& acting);

}  // namespace vantrel
