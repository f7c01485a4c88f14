#pragma once
// Saving and archiving a class. Each change comes twice, as in the years area: a pure planner
// (plan…) that checks the acting post's permissions, then the form, raises the first failed
// rule as a UserError and returns the records of one batch — nothing is written when it
// raises — and the operation of the same name without "plan", which plans against the
// workspace store's read view and hands the batch to WorkspaceStore::mutate. The store
// refuses a record outside the acting post's sections. A class save may change the class's
// tuition, which the finance area writes with it: its writer is there (finance/tuition_change.h).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "classes/class_forms.h"
#include "classes/record_writes.h"
#include "records/read_view.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

// The tuition a class save changes: the form's amount and instalments, for the class of the
// year. The class is then written together with its tariff (the finance area's
// saveRemoteClass, finance/tuition_change.h), never alone.
struct ClassTuitionChange {
  std::string classId;
  std::string yearId;
  double amount = 0;
  std::vector<ClassFormInstallment> installments;
};

// The records of a class save, and the tuition it changes, if any.
struct ClassSaveChanges : ClassAreaChanges {
  std::optional<ClassTuitionChange> tuition;
};

// A class save (classes.write, the guard's message otherwise). Refuses kNoCycleChoice when
// the school has no section to put a class in, then the first message of validateClassForm
// (code kInvalidClassFormCode), then kClassNotFound for a form naming a class the school
// does not have. Writes the class: its stored data with `id`, `schoolId`, `schoolYearId`
// (the form's year, else `yearId`, the year the screens work in), `name`, `cycle`, `level`,
// `roomId`, `capacity`, `mainTeacherId`, `tuitionAmount`, `installments`, `gradingProfileId`
// (the form's, else the first section), `programId`, `groupKind` ("class" when blank),
// `startsOn`, `endsOn` (blank ones null) and `status` "active" written over it. The main
// teacher is kept only for a secondary class (isSecondaryClassForm): moving a class to a
// primary section clears it.
//
// A wave (group kind "cohort") has periods of its own: when no period of the year applies to
// it — none of its section or of every section that is the school's or the wave's own — one
// period is written in the same batch, named after the wave and spanning its dates ("open"
// in an active year, else "draft").
//
// `tuition` is set when the form's tuition amount or instalments (trimmed labels, amounts,
// dates) differ from the ones the form was given (classFormData: the class's active tuition
// plan, else the class's own; none for a new class) and a tuition is involved: the new amount
// or the former one is above 0.
ClassSaveChanges planClassSave(const ReadView& view, std::string_view schoolId,
                               std::string_view yearId, const ClassForm& form,
                               const std::optional<ActivePostContext>& acting,
                               RandomSource& random);

// Archiving a class (classes.write and archives.execute): kClassNotFound for a class the
// school does not have; the class with `status` "archived". The class leaves the lists and
// choices, its file stays reachable; its enrollments and courses stay as they are.
ClassAreaChanges planClassArchive(const ReadView& view, std::string_view schoolId,
                                  std::string_view classId,
                                  const std::optional<ActivePostContext>& acting);

void archiveRemoteClass(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                        std::string_view classId);

}  // namespace vantrel
