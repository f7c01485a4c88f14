/*
 * Turns a class form save into one batch of record changes. planClassSave checks the form and
 * plans the class records. Only when it reports a tuition change are those records handed to
 * planClassTariffSave, as extra mutations around the class's tariff configuration with its tuition
 * line replaced. saveRemoteClass plans against the store's read view and writes the batch with one
 * mutate call, or returns the confirmation and writes nothing.
 */
#include "finance/tuition_change.h"

#include "classes/record_writes.h"
#include "finance/class_tariffs.h"
#include "records/accessors.h"
#include "teaching/teaching_records.h"

namespace vantrel {

ClassFormSaveChanges planClassFormSave(const ReadView& view, std::string_view schoolId,
                                       std::string_view yearId, const ClassForm& form,
                                       const std::optional<ActivePostContext>& acting,
                                       bool applyTuitionChangeToStudents, RandomSource& random) {
  ClassSaveChanges planned = planClassSave(view, schoolId, yearId, form, acting, random);
  if (!planned.tuition) return {.classId = planned.id, .changes = std::move(planned.changes)};

  const ClassTuitionChange& tuition = *planned.tuition;
  std::string className;
  // The name passed on comes from the planned class record, so it is the name the form saves; if
  // several changes match, the last one's name is kept.
  for (const RecordChange& change : planned.changes) {
    if (change.entityType == kClassRecord && change.entityId == tuition.classId) {
      className = fieldText(change.data, {"name"});
    }
  }
  ClassTariffConfiguration configuration =
      classTariffConfigurationOf(view, schoolId, tuition.yearId, tuition.classId, className);
  configuration.tuition.amount = tuition.amount;
  // The stored instalments are dropped before the form's are copied, so the saved schedule holds
  // exactly the form's rows.
  configuration.tuition.installments.clear();
  // A class without tuition keeps no schedule, whatever rows the form still shows.
  if (tuition.amount > 0) {
    for (const ClassFormInstallment& due : tuition.installments) {
      configuration.tuition.installments.push_back({due.label, due.amount, due.dueOn});
    }
  }
  ClassTariffChanges tariff =
      planClassTariffSave(view, schoolId, configuration,
                          {.extraMutations = std::move(planned.changes),
                           .applyTuitionChangeToStudents = applyTuitionChangeToStudents},
                          acting, random);
  // With a confirmation, classId and changes stay empty, so nothing is written, not even the class
  // record itself; the caller repeats the save with applyTuitionChangeToStudents set.
  if (tariff.confirmation) return {.confirmation = std::move(tariff.confirmation)};
  return {.classId = planned.id, .changes = std::move(tariff.changes)};
}

ClassSaveResult saveRemoteClass(WorkspaceStore& store,
                                const std::optional<ActivePostContext>& acting,
                                std::string_view yearId, const ClassForm& form,
                                bool applyTuitionChangeToStudents, RandomSource& random) {
  const std::string schoolId = openSchoolOf(store);
  ClassFormSaveChanges planned = planClassFormSave(store.readView(), schoolId, yearId, form, acting,
                                                   applyTuitionChangeToStudents, random);
  if (planned.confirmation) return {.confirmation = std::move(planned.confirmation)};
  store.mutate(planned.changes);
  return {.classId = planned.classId};
}

}  // namespace vantrel
