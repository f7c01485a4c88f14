#pragma once
// The writes of the teacher screens: saving a teacher from its form and archiving one.
//
// Each comes twice, as the other areas' writes do: the planner (plan…) is pure — it checks the
// acting post's permission (the guard's message otherwise), checks the form and raises the
// first failed rule as a UserError, and returns the whole-record upserts (the stored data with
// the change's fields written over it); the operation without "plan" reads the open school
// from the workspace store, plans, and hands the changes to the store as one batch.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "records/read_view.h"
#include "support/random.h"
#include "sync/workspace_store.h"
#include "teaching/teacher_forms.h"
#include "years/year_changes.h"

namespace vantrel {

// teachers.write; the first message of validateTeacherForm (code invalid_form); "Enseignant
// introuvable." for a form naming a teacher the view does not have. Writes the stored data
// with `id` (the form's or a new UUID), `schoolId`, trimmed `matricule`, `firstName`,
// `lastName`, `birthPlace`, `phone`, `email`, `address`, `emergencyPhone`; `educationLevel`,
// `gender`, `birthDate`, `primarySubjectId`, `hiredOn`, `leftOn` (null when blank);
// `employmentStatus` and `employmentType` (their defaults when blank). A form that sets the
// status "archived" also needs archives.execute.
PlannedChanges planTeacherSave(const ReadView& view, std::string_view schoolId,
                               const TeacherForm& form,
                               const std::optional<ActivePostContext>& acting,
                               RandomSource& random);

// teachers.write and archives.execute; "Le motif est obligatoire." for a blank reason;
// "Enseignant introuvable."; writes `employmentStatus` "archived" and the trimmed
// `archiveReason`. His courses keep their teacher.
std::vector<RecordChange> planTeacherArchive(const ReadView& view, std::string_view teacherId,
                                             const std::string& reason,
                                             const std::optional<ActivePostContext>& acting);

// Returns the teacher's id.
std::string saveRemoteTeacher(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              const TeacherForm& form, RandomSource& random);
void archiveRemoteTeacher(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                          std::string_view teacherId, const std::string& reason);

}  // namespace vantrel
