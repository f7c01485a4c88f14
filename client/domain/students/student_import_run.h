#pragma once
// Creating the ready rows of an imported spreadsheet as pupils: each row becomes the creation
// form of student_changes.h (its class, matricule or a generated one, names, gender, birth,
// the enrollment of the row's type dated today, the guardian) and is planned by
// planStudentCreation, so that an imported pupil gets exactly what a typed one gets: the
// same checks and messages, his enrollment and his automatic fee assignments.
//
// A row refused by the creation does not stop the others. The rows are committed to the
// workspace store in groups rather than one by one: a commit stores the whole local copy, so
// one per row would cost thousands of durable writes on a large file. No row's plan reads
// anything an earlier row of its group writes (new ids and generated matricules are random,
// the fee assignments come from the year's plans alone), which is what lets a group be
// planned against one read view.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "classes/class_list.h"
#include "students/student_changes.h"
#include "students/student_forms.h"
#include "students/student_import.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

// The rows one commit of the import holds; progress is reported after each.
inline constexpr size_t kImportRowsPerCommit = 25;

// The creation form of a row: the class `classId` (importRowClass's, "" when none), the row's
// fields, status "active", enrolled today (the creation's default) with the row's type, the
// guardian's last and first names, relationship and phone; every other field empty.
StudentForm importRowForm(const ImportRow& row, std::string_view classId);

// "Ligne <line> · <lastName> <firstName> : <message>" (a no-break space before the colon).
std::string importFailureLine(const ImportRow& row, std::string_view message);

struct StudentImportResult {
  size_t created = 0;
  // The indices (in `rows`) of the rows refused, in row order, and their failure lines.
  std::vector<size_t> failedRows;
  std::vector<std::string> failures;
};

// Creates a pupil for each of `rows`, in order, in the year `yearId` of the open school (the
// caller has checked the rows: they are the ready ones). Each row is planned against the read
// view of its group's start; a row the creation refuses (rights, form checks, class) is a
// failure and writes nothing. A group's rows are committed in one mutation without a
// data-changed scope; when the store refuses it, each of its rows is committed alone so that
// a refusal is reported against the row that caused it. `progress(done, total)` is called
// after each group, the last call with done == total. Raises UserError "Aucun établissement
// n’est ouvert." when no school is open; nothing else.
StudentImportResult importStudents(WorkspaceStore& store,
                                   const std::optional<ActivePostContext>& acting,
                                   std::string_view yearId, const std::vector<ImportRow>& rows,
                                   const std::vector<ClassChoice>& classes,
                                   const StudentDates& dates, RandomSource& random,
                                   const std::function<void(size_t done, size_t total)>& progress);

}  // namespace vantrel
