/*
 * Adapts the class tariff rules to the work context: reads check finance.read and pass the open
 * school and year. split and summary touch no store. save passes the active post and the random
 * source to the domain save.
 */
#include "tariffs_facade.h"

#include "access/guards.h"
#include "classes/record_writes.h"
#include "finance/fee_plan_records.h"
#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "sync/workspace_store.h"

namespace vantrel {

std::string TariffsFacade::openSchoolId() const {
  return openSchoolOf(parts_.workspace);
}

std::string TariffsFacade::yearId() const {
  const SchoolContext context = parts_.workContext.schoolContext();
  return context.year ? context.year->id : "";
}

TariffListPage TariffsFacade::list(const TariffListQuery& query) {
  // The permission is checked before openSchoolId is evaluated, so it raises first.
  requirePermission(parts_.session.activePost(), kFinanceRead);
  return queryClassTariffs(parts_.workspace.readView(), openSchoolId(), yearId(), query);
}

ClassTariffConfiguration TariffsFacade::classConfiguration(const std::string& classId) {
  requirePermission(parts_.session.activePost(), kFinanceRead);
  return getRemoteClassTariffConfiguration(parts_.workspace.readView(), openSchoolId(), yearId(),
                                           classId);
}

// Needs no right and reads no store; it works only on what the screen holds.
std::vector<TariffInstallment> TariffsFacade::split(const TariffLine& line, int64_t count) {
  return splitTariffInstallments(line, count);
}

ClassTariffSummary TariffsFacade::summary(const ClassTariffConfiguration& configuration) {
  return classTariffSummary(configuration);
}

std::optional<TuitionChangeConfirmation> TariffsFacade::save(
    const ClassTariffConfiguration& configuration, bool applyTuitionChangeToStudents) {
  return saveRemoteClassTariffConfiguration(
      parts_.workspace, parts_.session.activePost(), configuration,
      {.applyTuitionChangeToStudents = applyTuitionChangeToStudents}, parts_.random);
}

}  // namespace vantrel
