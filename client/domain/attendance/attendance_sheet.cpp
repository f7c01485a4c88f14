/*
 * Builds the day's attendance sheet for the class filter. Each pupil of the selection gets a row
 * that starts as "not_recorded". It is then covered by his counted stored entry of the day, and
 * then by the screen's draft for his enrollment. Labels, editable cells, search visibility and
 * figures are computed only after that, so they follow what the screen shows. withKind applies to
 * drafts the same kind rules the save enforces.
 */
#include "attendance/attendance_sheet.h"

#include <unordered_map>

#include "access/guards.h"
#include "records/search.h"
#include "support/calendar_date.h"
#include "support/text.h"

namespace vantrel {
namespace {

// Editability follows the row's final kind: only a lateness lets the user edit a duration, and a
// presence lets him edit neither the justification nor the reason.
void setEditable(AttendanceSheetRow& row) {
  row.kindLabel = attendanceKindLabel(row.kind);
  row.justificationLabel = justificationLabel(row.justificationStatus);
  row.durationEditable = row.kind == kLateness;
  row.justificationEditable = row.kind != kPresence;
  row.reasonEditable = row.kind != kPresence;
}

// Each of the four kinds raises one figure; any other stored kind raises none.
void count(AttendanceFigures& figures, std::string_view kind) {
  if (kind == kPresence) ++figures.present;
  if (kind == kAbsence) ++figures.absent;
  if (kind == kLateness) ++figures.late;
  if (kind == kNotRecorded) ++figures.toComplete;
}

}  // namespace

// A duration left on a row that is not a lateness would be refused by checkRows. A presence also
// resets the justification, while an absence keeps the one it has.
AttendanceRowInput withKind(AttendanceRowInput row, std::string_view kind) {
  row.kind = std::string(kind);
  if (kind != kLateness) row.durationMinutes.reset();
  if (kind == kPresence) row.justificationStatus = std::string(kNotRequired);
  return row;
}

AttendanceSheet getAttendanceSheet(const ReadView& view, std::string_view schoolId,
                                   std::string_view yearId, const AttendanceSheetQuery& query,
                                   std::string_view today,
                                   const std::optional<ActivePostContext>& acting) {
  requirePermission(acting, kAttendanceRead);
  AttendanceSheet sheet;
  sheet.classId = trimmed(query.classId);
  // A date that is empty or not "yyyy-mm-dd" falls back to today instead of failing, and
  // sheet.date reports the day used.
  sheet.date = isIsoDate(query.date) ? query.date : std::string(today);
  sheet.canSave = isPermissionAllowed(acting, kAttendanceWrite);
  sheet.kindChoices = attendanceKindChoices();
  sheet.justificationChoices = justificationChoices();

  SchoolLifeSelection selection =
      schoolLifeSelection(view, schoolId, yearId, sheet.classId, acting);
  sheet.classes = std::move(selection.classes);
  std::unordered_map<std::string_view, const AttendanceRowInput*> drafts;
  // Drafts are keyed by enrollment, and a later draft for the same enrollment replaces an earlier
  // one. The keys point into query.drafts, which lives longer than the map.
  for (const AttendanceRowInput& draft : query.drafts) drafts[draft.enrollmentId] = &draft;
  const std::shared_ptr<const AttendanceEventIndex> events = attendanceEventIndex(view, yearId);

  size_t shown = 0;
  sheet.rows.reserve(selection.pupils.size());
  for (SchoolLifePupil& pupil : selection.pupils) {
    AttendanceSheetRow row{.enrollmentId = std::move(pupil.enrollmentId),
                           .studentId = std::move(pupil.id),
                           .classId = std::move(pupil.classId),
                           .className = std::move(pupil.className),
                           .fullName = std::move(pupil.fullName),
                           .matricule = std::move(pupil.matricule),
                           .kind = std::string(kNotRecorded),
                           .justificationStatus = std::string(kNotRequired)};
    row.matriculeLabel = matriculeLabel(row.matricule);
    if (const AttendanceEventRecord* event = events->find(sheet.date, row.studentId)) {
      row.id = event->id;
      row.version = event->version;
      row.kind = event->kind;
      if (event->durationMinutes)
        row.durationMinutes = static_cast<double>(*event->durationMinutes);
      row.reason = event->reason;
      row.justificationStatus = event->justificationStatus;
    }
    if (const auto draft = drafts.find(row.enrollmentId); draft != drafts.end()) {
      // The draft passes through withKind with its own kind, so a draft with a duration on an
      // absence is shown without it. Its id is not used; the row keeps the stored entry's id and
      // version.
      const AttendanceRowInput changed = withKind(*draft->second, draft->second->kind);
      row.kind = changed.kind;
      row.durationMinutes = changed.durationMinutes;
      row.reason = changed.reason;
      row.justificationStatus = changed.justificationStatus;
    }
    setEditable(row);
    row.shown = matchesSearch({row.fullName, row.matricule}, query.search);
    if (row.shown) ++shown;
    // The figures count every row, shown or not, so a search changes countText but never the
    // figures.
    count(sheet.figures, row.kind);
    sheet.rows.push_back(std::move(row));
  }
  sheet.countText = countText(shown, "élève", "élèves");
  if (shown == 0) sheet.emptyText = "Aucun élève pour ce filtre.";
  return sheet;
}

}  // namespace vantrel
