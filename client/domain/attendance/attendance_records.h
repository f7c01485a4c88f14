#pragma once
// The school-life records — `attendance_event` (one per pupil and day: present, absent or
// late, with the justification of an absence or a lateness) and `discipline_event` (an
// incident with the measure taken) — read with their defaults, the words the screens show for
// their values, and the year's attendance events indexed by day and by pupil.
//
// Pure readers over record data (records/accessors.h: camelCase, then snake_case). A cleared
// attendance entry keeps its record with `status` "archived"; archived records of either type
// are ignored by every reader of this area.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/read_view.h"

namespace vantrel {

inline constexpr std::string_view kAttendanceEventRecord = "attendance_event";
inline constexpr std::string_view kDisciplineEventRecord = "discipline_event";

inline constexpr std::string_view kAttendanceRead = "attendance.read";
inline constexpr std::string_view kAttendanceWrite = "attendance.write";
inline constexpr std::string_view kDisciplineRead = "discipline.read";
inline constexpr std::string_view kDisciplineWrite = "discipline.write";

// The kinds of an attendance entry; "not_recorded" exists only on screen (no active entry).
inline constexpr std::string_view kPresence = "presence";
inline constexpr std::string_view kAbsence = "absence";
inline constexpr std::string_view kLateness = "lateness";
inline constexpr std::string_view kNotRecorded = "not_recorded";

inline constexpr std::string_view kNotRequired = "not_required";
inline constexpr std::string_view kDefaultIncidentKind = "Manquement";
inline constexpr std::string_view kInfoSeverity = "info";

// An `attendance_event` record read with its defaults.
struct AttendanceEventRecord {
  std::string id;
  int64_t version = 0;
  std::string schoolYearId;
  std::string studentId;
  std::string enrollmentId;
  std::string classId;
  std::string occurredOn;  // "yyyy-mm-dd"
  std::string kind;        // as stored
  std::optional<int64_t> durationMinutes;
  std::string reason;
  std::string justificationStatus;  // "not_required" when missing
  bool archived = false;            // `status` "archived"
};

AttendanceEventRecord readAttendanceEvent(const Record& record);

// A `discipline_event` record read with its defaults.
struct DisciplineEventRecord {
  std::string id;
  int64_t version = 0;
  std::string schoolYearId;
  std::string studentId;
  std::string enrollmentId;
  std::string classId;
  std::string occurredOn;
  std::string kind;      // "Manquement" when blank
  std::string severity;  // "info" when blank
  std::string description;
  std::string resolution;
  bool archived = false;
};

DisciplineEventRecord readDisciplineEvent(const Record& record);

// A value a screen offers and the word it shows for it.
struct SchoolLifeChoice {
  std::string value;
  std::string label;
};

// "À compléter", "Présent", "Absent", "En retard"; another kind as stored.
std::string attendanceKindLabel(std::string_view kind);
// "Non requise", "À vérifier", "Justifiée", "Non justifiée"; another status as stored.
std::string justificationLabel(std::string_view status);
// "Information", "Avertissement", "Sérieux"; another severity as stored.
std::string severityLabel(std::string_view severity);

// The status choices of the sheet, "not_recorded" first; the justification choices,
// "not_required" first; the severities, "info" first.
std::vector<SchoolLifeChoice> attendanceKindChoices();
std::vector<SchoolLifeChoice> justificationChoices();
std::vector<SchoolLifeChoice> severityChoices();

bool isAttendanceKind(std::string_view kind);  // the three stored kinds and "not_recorded"
bool isJustificationStatus(std::string_view status);
bool isSeverity(std::string_view severity);

// The year's active (not archived) attendance events, each day's by pupil and each pupil's in
// date order. When a pupil has two active events on one day (two devices that marked him
// before either had synchronised), the one later in record order counts.
struct AttendanceEventIndex {
  std::vector<std::shared_ptr<const AttendanceEventRecord>> events;
  std::unordered_map<std::string, std::unordered_map<std::string, size_t>> byDayAndStudent;
  std::unordered_map<std::string, std::vector<size_t>> byStudent;  // positions, by date

  // The pupil's event of the day, or null.
  const AttendanceEventRecord* find(std::string_view day, std::string_view studentId) const;
};

// Kept while the view's attendance events stay the same. Rebuilt after every save, it reads
// again only the events written since the last build: each event read is kept with its
// record (records never change once made) while the record is still listed, because parsing
// a school year's entries (some 300 000 in a large school) again at each save would cost
// seconds.
std::shared_ptr<const AttendanceEventIndex> attendanceEventIndex(const ReadView& view,
                                                                 std::string_view yearId);

}  // namespace vantrel
