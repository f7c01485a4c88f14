#pragma once
// The fee plans of a year as the fee screens see and change them: the draft's checks in the
// order the form shows them, the save (one plan record), the list rows and their figures, a
// plan's detail, and the classes a plan can name.
//
// The save comes twice, as in the other areas: a pure planner (planFeePlanSave) that checks
// the acting post's right, then the draft, raises the first failed rule as a UserError and
// returns the record of one batch, and saveRemoteFeePlan, which plans against the workspace
// store's read view and hands the batch to WorkspaceStore::mutate.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "finance/fee_plan_records.h"
#include "records/read_view.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

inline constexpr std::string_view kInvalidFeePlanCode = "invalid_fee_plan";
inline constexpr std::string_view kFeePlanNotFound = "Plan de frais introuvable.";
inline constexpr std::string_view kFeePlanLocked =
    "Un plan déjà affecté devient une pièce d’historique : toute nouvelle politique passe par "
    "un nouveau plan.";

// Amounts come as the form holds them: a number that may have a fraction, or none (NaN) when
// the input is blank.
struct FeePlanDraftInstallment {
  std::string label;
  double amount = 0;
  std::string dueOn;  // "" for no date
};

struct FeePlanDraftItem {
  std::string label;
  double amount = 0;
  std::vector<FeePlanDraftInstallment> installments;
};

struct FeePlanDraft {
  std::string id;  // "" for a new plan
  std::string name;
  std::string kind = "tuition";
  std::string status = "draft";
  std::vector<std::string> classIds;
  std::vector<FeePlanDraftItem> items;
};

// Every message the draft earns, in the form's order, each once:
//  - "Le nom du plan doit contenir au moins 3 caractères." (trimmed name shorter than 3);
//  - "Le type de frais est invalide."; "Le statut du plan est invalide." (not draft/active);
//  - "Ajoutez au moins une ligne de frais.";
//  - for line n: "Le libellé de la ligne {n} est obligatoire.", "Le montant de la ligne {n}
//    doit être un entier FCFA positif.", then for its instalment k: "Le libellé de l’échéance
//    {k} est obligatoire.", "Le montant de l’échéance {k} doit être positif.", "La date de
//    l’échéance {k} est invalide." (not a real yyyy-mm-dd day), and when the instalments do
//    not add up to the line: "Les échéances de « {label} » doivent totaliser exactement
//    {amount} F." (label, else "ligne {n}"; amount without grouping);
//  - "Une classe ne peut être sélectionnée qu’une seule fois.";
//  - "Un plan actif doit être affecté à au moins une classe.".
std::vector<std::string> validateFeePlanDraft(const FeePlanDraft& draft);

// The record a save writes and its id.
struct FeePlanChanges {
  std::string id;
  std::vector<RecordChange> changes;
};

// Saving a plan (fees.write, the guard's message otherwise). Refuses the first message of
// validateFeePlanDraft (kInvalidFeePlanCode), kFeePlanNotFound for a draft naming a plan the
// school's year does not have, and kFeePlanLocked (code "fee_plan_locked") for a plan that
// pupils are already assigned to. Writes the stored data (fields the form does not know, such
// as `mandatory` or `tariffFamilyId`, are kept) overlaid with `id` (the draft's, else a new
// one), `schoolId`, `schoolYearId`, the trimmed `name`, `kind`, `status`, `classIds` (first
// occurrences), `items` rebuilt in order with their derived ids, trimmed labels, 1-based
// positions and instalments (`dueOn` null when blank), and `totalAmount`, the sum of the lines.
FeePlanChanges planFeePlanSave(const ReadView& view, std::string_view schoolId,
                               std::string_view yearId, const FeePlanDraft& draft,
                               const std::optional<ActivePostContext>& acting,
                               RandomSource& random);
// Returns the plan's id.
std::string saveRemoteFeePlan(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                              std::string_view yearId, const FeePlanDraft& draft,
                              RandomSource& random);

// One row of the fee plans list.
struct FeePlanRow {
  std::string id;
  std::string name;
  std::string kind;
  std::string status;
  int64_t version = 0;
  int64_t totalAmount = 0;
  std::vector<std::string> classIds;
  int64_t classCount = 0;
  int64_t installmentCount = 0;  // over all lines
  // The pupils the plan is assigned to: its active assignments of the year. A plan with
  // assignments is locked: the form and the detail refuse to change its amounts.
  int64_t assignmentCount = 0;
  // The pupils the list shows against the plan: its active assignments, else — for a plan
  // that is not optional — the distinct pupils actively enrolled in one of its classes. A
  // display figure only: it never locks a plan.
  int64_t studentCount = 0;
  int64_t paidAmount = 0;
  std::string createdAt;
  bool automatic = true;

  bool locked() const { return assignmentCount > 0; }
};

// Every plan of the year, any status, in record order. `paidAmount`: when a posted payment of
// the year carries allocations, the allocations of the year's posted payments to the plan's
// assignments; otherwise the posted payments of the pupils enrolled in the plan's classes.
std::vector<FeePlanRow> listFeePlans(const ReadView& view, std::string_view yearId);

struct FeePlanClass {
  std::string id;
  std::string name;
};

struct FeePlanDetail {
  FeePlanRow row;
  // "Modifier" is offered: the post may write fees, nobody is assigned and the plan is not
  // archived. Set by the caller, which knows the post.
  bool canEdit = false;
  std::vector<FeePlanClass> classes;  // the plan's classes the view holds, in the plan's order
  std::vector<FeePlanItem> items;
};

// The plan with its classes and lines; none when it is missing or of another year.
std::optional<FeePlanDetail> getFeePlan(const ReadView& view, std::string_view planId,
                                        std::string_view yearId);

// The fee plan form as it opens: a new plan (kind "tuition", status "draft", one line
// "Scolarité" of 0), or the stored plan with a status other than "active" read as "draft".
struct FeePlanForm {
  FeePlanDraft draft;
  // The plan's active assignments: when > 0 the form is locked ("Plan verrouillé").
  int64_t assignmentCount = 0;

  bool locked() const { return assignmentCount > 0; }
};

// What a locked form says under "Plan verrouillé": "{n} élève(s) sont affectés. Consultez ce
// plan et créez-en un nouveau pour changer les montants."
std::string feePlanLockMessage(int64_t assignmentCount);

// kFeePlanNotFound (code "not_found") for a plan missing or of another year.
FeePlanForm feePlanFormData(const ReadView& view, std::string_view planId, std::string_view yearId);

struct FeePlanClassChoice {
  std::string id;
  std::string name;
  std::string level;
};

// The year's classes that are not archived, in the school's class order.
std::vector<FeePlanClassChoice> listFeePlanClasses(const ReadView& view, std::string_view schoolId,
                                                   std::string_view yearId);

}  // namespace vantrel
