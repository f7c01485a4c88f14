/*
 * Serves the finance screens by resolving the open school and the work context's year and handing
 * them, with the workspace's read view, to the finance domain functions. Each read follows the
 * same order: the open-school lookup, then the finance.read check, then the domain query. The two
 * writes, saveFeePlan and assignOptionalFee, pass the workspace store, the active post and the
 * year straight to the remote write functions. The enrollment register export adds an ability
 * check and the school and year names.
 */
#include "finance_facade.h"

#include "access/guards.h"
#include "classes/record_writes.h"
#include "screens/post_abilities.h"
#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "support/user_error.h"
#include "sync/workspace_store.h"

namespace vantrel {

std::string FinanceFacade::openSchoolId() const {
  return openSchoolOf(parts_.workspace);
}

std::string FinanceFacade::yearId() const {
  const SchoolContext context = parts_.workContext.schoolContext();
  // A context with no year gives an empty id, which the reads pass on as is, while saveFeePlan
  // refuses it.
  return context.year ? context.year->id : "";
}

void FinanceFacade::requireRead() const {
  requirePermission(parts_.session.activePost(), kFinanceRead);
}

std::vector<FeePlanRow> FinanceFacade::feePlans() {
  // Called only for its effect; the returned id is discarded here and in the other reads that do
  // the same.
  openSchoolId();
  requireRead();
  return listFeePlans(parts_.workspace.readView(), yearId());
}

std::optional<FeePlanDetail> FinanceFacade::feePlan(const std::string& planId) {
  openSchoolId();
  requireRead();
  std::optional<FeePlanDetail> detail = getFeePlan(parts_.workspace.readView(), planId, yearId());
  if (detail) {
    // Editing needs all three: fees.write, a row that is not locked and a status other than
    // "archived". For example, an unlocked archived plan stays read-only even for a post with
    // fees.write.
    detail->canEdit = isPermissionAllowed(parts_.session.activePost(), kFeesWrite) &&
                      !detail->row.locked() && detail->row.status != "archived";
  }
  return detail;
}

FeePlanForm FinanceFacade::feePlanForm(const std::string& planId) {
  openSchoolId();
  requireRead();
  return feePlanFormData(parts_.workspace.readView(), planId, yearId());
}

std::vector<FeePlanClassChoice> FinanceFacade::feePlanClasses() {
  const std::string schoolId = openSchoolId();
  requireRead();
  return listFeePlanClasses(parts_.workspace.readView(), schoolId, yearId());
}

std::string FinanceFacade::saveFeePlan(const FeePlanDraft& draft) {
  const std::string year = yearId();
  // The save is refused with code "no_year" before the workspace store is touched when the work
  // context has no year.
  if (year.empty()) throw UserError("Aucune année scolaire n’est sélectionnée.", "no_year");
  return saveRemoteFeePlan(parts_.workspace, parts_.session.activePost(), year, draft,
                           parts_.random);
}

std::vector<OptionalFee> FinanceFacade::optionalFees(const std::string& studentId) {
  openSchoolId();
  requireRead();
  return listOptionalFees(parts_.workspace.readView(), yearId(), studentId);
}

std::string FinanceFacade::assignOptionalFee(const std::string& schoolId,
                                             const std::string& studentId,
                                             const std::string& planId) {
  // A blank schoolId falls back to the open school; a non-blank id is passed on as given.
  const std::string school = schoolId.empty() ? openSchoolId() : schoolId;
  return assignRemoteOptionalFee(parts_.workspace, parts_.session.activePost(), school, yearId(),
                                 studentId, planId);
}

EnrollmentRegisterPage FinanceFacade::enrollmentRegister(const EnrollmentRegisterQuery& query) {
  openSchoolId();
  requireRead();
  return queryEnrollmentRegister(parts_.workspace.readView(), yearId(), query);
}

Json FinanceFacade::enrollmentRegisterExport(const EnrollmentRegisterQuery& query) {
  openSchoolId();
  // The post is read once and reused for the ability check; with no active post, or with a role
  // and permissions lacking the "exportLists" ability, the export is refused with code
  // "access_denied".
  const std::optional<ActivePostContext> post = parts_.session.activePost();
  requireRead();
  if (!post || !hasAbility("exportLists", post->roleKey, post->permissions)) {
    throw UserError("Ce poste ne peut pas exporter de liste.", "access_denied");
  }
  const SchoolContext context = parts_.workContext.schoolContext();
  // A missing year gives an empty year name rather than a refusal, while the rows are still
  // queried with the empty year id.
  return vantrel::enrollmentRegisterExport(parts_.workspace.readView(), yearId(), query,
                                           context.school.name,
                                           context.year ? context.year->name : "");
}

}  // namespace vantrel
