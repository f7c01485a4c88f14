#pragma once
// Every change the school-year screens make: creating a year with its periods, editing a
// year's name and dates, saving a period, changing a year's status.
//
// Each change comes twice. The planner (plan…) is pure: it checks that the acting post holds
// years.write (the guard's message otherwise), checks the form and raises the first failed
// rule as a UserError, and returns the record upserts of the change — whole records: the
// stored data with the change's fields written over it (camelCase, an older snake_case
// spelling of a written field dropped). Nothing is written when it raises. The operation of
// the same name without "plan" reads the open school from the workspace store, plans, and
// hands the changes to the store as one batch (WorkspaceStore::mutate), so they enter the
// outbox together; it raises what the planner or the store raises.
//
// `schoolId` is the open school: records of other schools are never touched.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "records/read_view.h"
#include "support/random.h"
#include "sync/workspace_store.h"
#include "years/year_forms.h"

namespace vantrel {

inline constexpr std::string_view kYearsWrite = "years.write";
inline constexpr std::string_view kYearNotFound = "Année scolaire introuvable.";
// A year whose name or dates are another year's of the school.
inline constexpr std::string_view kYearTakenCode = "year_taken";
// Closing a year whose periods are not all locked or closed.
inline constexpr std::string_view kPeriodsStillOpen =
    "Toutes les périodes doivent être verrouillées ou clôturées.";

// The changes of one write, and the identifier of the record it is about (the new year, the
// saved period).
struct PlannedChanges {
  std::string id;
  std::vector<RecordChange> changes;
};

// A new year: the first message of validateSchoolYear; then, when another live year of the
// school has the same name (accents, case, blanks and dashes aside: "2027-2028" is
// "2027 – 2028"), "L’année scolaire « <its name> » existe déjà."; then, when another has the
// same start and end, "L’année scolaire « <its name> » a déjà ces dates." (code
// kYearTakenCode for both). Writes the `school_year` (new UUID, `schoolId`, trimmed `name`,
// `startsOn`, `endsOn`, `status` "draft") and, for each section that has periods of its own —
// a `grading_profile` of the school that is not archived and whose `groupKind` is not
// "cohort", in `position` order — one `period` per form period in list order (new UUID,
// `schoolId`, `schoolYearId`, `gradingProfileId` = the section, trimmed `name`, `position` =
// the form's or the 1-based place, `startsOn`, `endsOn`, `status` = the form's or "draft"). A
// school without such a section gets the periods once, with an empty `gradingProfileId`
// (every section). Cohort sections get their periods per class when their classes are made.
PlannedChanges planSchoolYearCreation(const ReadView& view, std::string_view schoolId,
                                      const YearForm& form,
                                      const std::optional<ActivePostContext>& acting,
                                      RandomSource& random);

// A year edit: kYearNotFound for a year the school does not have, then the first message of
// validateYearDates, then the name and dates of the school's other years as for a new year.
// Writes the year with the trimmed `name`, `startsOn` and `endsOn`; its periods are not
// checked again.
std::vector<RecordChange> planSchoolYearUpdate(const ReadView& view, std::string_view schoolId,
                                               std::string_view yearId, const std::string& name,
                                               const std::string& startsOn,
                                               const std::string& endsOn,
                                               const std::optional<ActivePostContext>& acting);

// A period: kYearNotFound for a year the school does not have; "Section introuvable." for a
// chosen section that is not a live `grading_profile` of the school; then the first message
// of validatePeriod against the year's dates (its neighbours are not checked). The id is the
// form's or a new UUID. The section is the one chosen, else the stored period's, else for a
// new period the first section that has periods of its own (as for a new year), else empty.
// Writes the period with `id`, `schoolId`, `schoolYearId`, `gradingProfileId`, trimmed
// `name`, `position`, `startsOn`, `endsOn` and `status` (blank: "draft").
PlannedChanges planPeriodSave(const ReadView& view, std::string_view schoolId,
                              const PeriodForm& form,
                              const std::optional<ActivePostContext>& acting, RandomSource& random);

// A year's status: "draft", "active" or "closed" ("Statut d’année scolaire invalide."
// otherwise); kYearNotFound for a year the school does not have.
//   - "active": every other "active" year of the school is written "closed", then the year;
//     and in each set of periods of the year that share a section and class, when none is
//     "open", the first in position order is opened if it is "draft" (the activation dialog
//     announces that the first period is opened when needed). At most one active year after.
//   - "closed": refused with kPeriodsStillOpen while a period of the year is neither "locked"
//     nor "closed" (the closing dialog requires it), then the year.
//   - "draft": the year.
// Enrollments are left as they are: closing ends none, so reopening has none to restore.
std::vector<RecordChange> planYearStatusChange(const ReadView& view, std::string_view schoolId,
                                               std::string_view yearId, std::string_view status,
                                               const std::optional<ActivePostContext>& acting);

// The operations the screens call. Each raises UserError("Aucun établissement n’est
// ouvert.") when no school is open. After an activation the caller refreshes its lists and
// selects the activated year (WorkspaceStore::selectYear) when it wants it shown.
// Returns the new year's id.
std::string createRemoteSchoolYear(WorkspaceStore& store,
                                   const std::optional<ActivePostContext>& acting,
                                   const YearForm& form, RandomSource& random);
void updateRemoteSchoolYear(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                            std::string_view yearId, const std::string& name,
                            const std::string& startsOn, const std::string& endsOn);
// Returns the period's id.
std::string saveRemotePeriod(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                             const PeriodForm& form, RandomSource& random);
void setRemoteYearStatus(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                         std::string_view yearId, std::string_view status);

}  // namespace vantrel
