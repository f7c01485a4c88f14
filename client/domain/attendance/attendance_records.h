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

// The year's active (not archived) attendance events the view shows, each day's by pupil and
// each pupil's in date order. When a pupil has two active events on one day (two devices that
// marked him before either had synchronised), the one later in record order counts.
//
// Kept with the open school's derived values (ReadView::derived) and brought up to date from
// what changed: after a day's sheet is saved only the entries the save wrote are read and
// only their days and pupils are copied; the rest is shared with the index before the save.
// A school year may hold 300 000 entries, which take a tenth of a second per 45 000 to index
// again. For a post limited to sections, a change to records of other types (which may move
// the limits) has the index built again.
class AttendanceEventIndex {
 public:
  using Event = std::shared_ptr<const AttendanceEventRecord>;

  // The pupil's event of the day, or null.
  const AttendanceEventRecord* find(std::string_view day, std::string_view studentId) const;
  // The pupil's counted events of the year, in date order; empty when none.
  const std::vector<Event>& ofStudent(std::string_view studentId) const;

  // The index of every entry of `view`, and the index brought from `this` to `view` (null
  // when only a new build can tell).
  static AttendanceEventIndex build(const ReadView& view, std::string_view yearId);
  std::shared_ptr<const AttendanceEventIndex> updatedTo(const ReadView& view) const;

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  template <typename Value>
  using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;
  // A pupil's active events of one day in record order, the last counting; one but for the
  // devices' collisions.
  using Candidates = std::vector<Event>;
  using Day = TextMap<Candidates>;
  class Update;

  std::string yearId_;
  TextMap<std::shared_ptr<const Day>> days_;
  TextMap<std::shared_ptr<const std::vector<Event>>> students_;  // counted events, by date
  RecordSet source_;       // the records indexed, for the next update's diff
  ViewSnapshot snapshot_;  // what the view showed of the entries: scope, refused creations
};

// The index of the view's entries of the year (see AttendanceEventIndex).
std::shared_ptr<const AttendanceEventIndex> attendanceEventIndex(const ReadView& view,
                                                                 std::string_view yearId);

}  // namespace vantrel
