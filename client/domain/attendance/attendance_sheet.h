#pragma once
// The day's attendance sheet of a class, or of every class the post sees: one row per pupil
// actively enrolled, with his entry of the day or "À compléter" when he has none, the sheet's
// figures, what the search keeps and what each row lets the screen edit.
//
// The screen keeps its unsaved changes as drafts and asks for the sheet again with them: the
// sheet then shows the drafts over the stored entries, with the figures, the count and the
// editable cells computed from what the screen shows, so that the page itself computes nothing.
//
// Pure functions of the read view.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "attendance/attendance_records.h"
#include "attendance/school_life_selection.h"
#include "records/read_view.h"

namespace vantrel {

// A row as the screen sends it back, to save or as a draft. `durationMinutes` is the number
// typed, whole or not: the save's checks judge it.
struct AttendanceRowInput {
  std::string enrollmentId;
  std::string studentId;
  std::string classId;
  std::string id;  // the entry's, "" for none
  std::string kind;
  std::optional<double> durationMinutes;
  std::string reason;
  std::string justificationStatus = std::string(kNotRequired);
};

// What choosing a kind does to the row: a kind other than lateness clears the duration, and a
// presence needs no justification.
AttendanceRowInput withKind(AttendanceRowInput row, std::string_view kind);

struct AttendanceSheetRow {
  std::string enrollmentId;
  std::string studentId;
  std::string classId;
  std::string className;
  std::string fullName;
  std::string matricule;       // "" without one
  std::string matriculeLabel;  // the matricule or "Sans matricule"
  std::string id;              // the stored entry's, "" for none
  int64_t version = 0;         // the stored entry's, 0 for none
  std::string kind;            // "not_recorded" without an entry
  std::string kindLabel;
  std::optional<double> durationMinutes;
  std::string reason;
  std::string justificationStatus;
  std::string justificationLabel;
  bool durationEditable = false;       // a lateness
  bool justificationEditable = false;  // anything but a presence
  bool reasonEditable = false;         // anything but a presence
  bool shown = true;                   // kept by the search
};

// Rows per kind over the whole sheet, whatever the search.
struct AttendanceFigures {
  size_t present = 0;
  size_t absent = 0;
  size_t late = 0;
  size_t toComplete = 0;
};

struct AttendanceSheetQuery {
  std::string classId;  // "" for every class
  std::string date;     // today's when it is not "yyyy-mm-dd"
  std::string search;   // over the full name and the matricule, case and accents ignored
  std::vector<AttendanceRowInput> drafts;  // by enrollment, over the stored entries
};

struct AttendanceSheet {
  std::vector<SchoolLifeClass> classes;  // the class filter's choices after "Toutes les classes"
  std::string classId;                   // the class shown, "" for every class
  std::string date;
  std::vector<AttendanceSheetRow> rows;  // every row, the search's and the others
  AttendanceFigures figures;
  std::string countText;  // "<n> élève" or "<n> élèves", of the rows shown
  std::string emptyText;  // "Aucun élève pour ce filtre." when no row is shown, else ""
  bool canSave = false;   // attendance.write
  std::vector<SchoolLifeChoice> kindChoices;
  std::vector<SchoolLifeChoice> justificationChoices;
};

// attendance.read. `today` is "yyyy-mm-dd".
AttendanceSheet getAttendanceSheet(const ReadView& view, std::string_view schoolId,
                                   std::string_view yearId, const AttendanceSheetQuery& query,
                                   std::string_view today,
                                   const std::optional<ActivePostContext>& acting);

}  // namespace vantrel
