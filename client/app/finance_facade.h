#pragma once
// The open school's fee plans, optional fees and registration register, for the fee plan
// list, form and detail, the payment form's optional fees and the enrollments register
// (client/domain/finance holds the rules). Every operation works in the year the screens work
// in (the work context's year).

#include <optional>
#include <string>
#include <vector>

#include "finance/enrollment_register.h"
#include "finance/fee_plans.h"
#include "finance/optional_fees.h"
#include "support/json.h"

namespace vantrel {

class AccountSession;
class RandomSource;
class WorkContextStore;
class WorkspaceStore;

struct FinanceFacadeParts {
  AccountSession& session;
  WorkspaceStore& workspace;
  WorkContextStore& workContext;
  RandomSource& random;
};

// Each operation raises UserError "Aucun établissement n’est ouvert." when no school is open,
// and the guard's message "Cette action nécessite l’autorisation de la Direction." when the
// active post lacks finance.read (every read) or fees.write (the writes).
class FinanceFacade {
 public:
  explicit FinanceFacade(FinanceFacadeParts parts) : parts_(parts) {}

  std::vector<FeePlanRow> feePlans();
  // None for a plan missing or of another year. `canEdit` when the post has fees.write, nobody
  // is assigned and the plan is not archived.
  std::optional<FeePlanDetail> feePlan(const std::string& planId);
  // The form of the plan, or of a new plan for a blank id; "Plan de frais introuvable.".
  FeePlanForm feePlanForm(const std::string& planId);
  std::vector<FeePlanClassChoice> feePlanClasses();
  // Returns the plan's id.
  std::string saveFeePlan(const FeePlanDraft& draft);

  std::vector<OptionalFee> optionalFees(const std::string& studentId);
  // `schoolId` is the school the page was loaded for (the open school when blank); a page of
  // another school is refused with "L’établissement actif a changé.". Returns the assignment id.
  std::string assignOptionalFee(const std::string& schoolId, const std::string& studentId,
                                const std::string& planId);

  EnrollmentRegisterPage enrollmentRegister(const EnrollmentRegisterQuery& query);
  // The export dataset of every filtered row; also refused with "Ce poste ne peut pas exporter
  // de liste." to a post without reports.read or exports.run.
  Json enrollmentRegisterExport(const EnrollmentRegisterQuery& query);

 private:
  std::string openSchoolId() const;
  std::string yearId() const;
  void requireRead() const;

  FinanceFacadeParts parts_;
};

}  // namespace vantrel
