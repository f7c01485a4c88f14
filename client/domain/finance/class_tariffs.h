#pragma once
// The tariff of one class: everything the class pays on one page — the registration fee of
// new pupils, the re-registration fee of returning ones, the tuition with its instalments and
// any number of extra fees, automatic or optional. Each charge is one active `fee_plan` of the
// class; this header holds the configuration as the tariff screen edits it, reading it from
// the plans, its checks, the comparison of a line with its plan and the instalment split.
// Saving it is class_tariff_save.h.
//
// Pure functions; callable from any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "finance/fee_plan_records.h"
#include "records/read_view.h"
#include "support/json.h"

namespace vantrel {

inline constexpr std::string_view kClassUnavailableForYear =
    "Cette classe n’est pas disponible pour l’année sélectionnée.";
// The code of a configuration its checks refuse.
inline constexpr std::string_view kInvalidTariffCode = "invalid_tariff";

// One instalment as the screen edits it. An amount that is blank or not a number is NaN.
struct TariffInstallment {
  std::string label;
  double amount = 0;
  std::string dueOn;  // "" for none

  bool operator==(const TariffInstallment&) const = default;
};

// One charge of the class: a plan when `id` names one, a new charge otherwise.
struct TariffLine {
  std::string id;    // the active plan it was read from, "" for a new line
  std::string kind;  // "registration", "re_registration", "tuition" or "extra"
  std::string label;
  double amount = 0;      // 0: the kind is not charged
  bool automatic = true;  // false: an optional extra, given on request only
  std::vector<TariffInstallment> installments;
  // The pupils the plan is assigned to (its active assignments); 0 for a new line.
  int64_t assignmentCount = 0;
};

struct ClassTariffConfiguration {
  std::string schoolId;
  std::string yearId;
  std::string classId;
  std::string className;
  TariffLine registration;
  TariffLine reRegistration;
  TariffLine tuition;
  std::vector<TariffLine> extras;
};

// The lines in the order every check and the save read them: registration, re-registration,
// tuition, then the extras.
std::vector<const TariffLine*> tariffLines(const ClassTariffConfiguration& configuration);

// A plan as a line: its first item's label (else its name), the plan amount, `automatic` (its
// `mandatory` is not false), its first item's instalments, and `assignmentCount`.
TariffLine tariffLineOfPlan(const FeePlanRecord& plan, int64_t assignmentCount = 0);

// The configuration of a class of the year as its active plans give it. Among the year's
// active plans that list the class, newest `createdAt` first, the first plan of each kind fills
// the registration, re-registration and tuition lines; every extra plan becomes an extra,
// sorted by label (French collation); each line (tariffLineOfPlan) counts the plan's active
// assignments. A kind without plan is an empty line labelled "Inscription",
// "Réinscription" or "Scolarité", of 0, automatic. Raises UserError kClassUnavailableForYear
// (code "not_found") for a class that is not among the school's year's non-archived classes.
ClassTariffConfiguration getRemoteClassTariffConfiguration(const ReadView& view,
                                                           std::string_view schoolId,
                                                           std::string_view yearId,
                                                           std::string_view classId);

// The same lines for a class the view may not hold yet (a class created in the same batch):
// its id and name are given, and a class without plans gets the three empty lines.
ClassTariffConfiguration classTariffConfigurationOf(const ReadView& view, std::string_view schoolId,
                                                    std::string_view yearId,
                                                    std::string_view classId,
                                                    std::string_view className);

// Every message the configuration earns, in this order, each once:
//  - no class: "La classe est obligatoire.";
//  - for each line (tariffLines' order), {label} being its label or "Frais" when blank: an
//    amount that is not a whole number ≥ 0: "Le montant de « {label} » doit être un entier FCFA
//    positif ou nul."; an amount above 0 whose trimmed label has fewer than 3 characters:
//    "Chaque frais doit avoir un libellé explicite."; for its instalment k: "Le libellé de
//    l’échéance {k} est obligatoire.", "Le montant de l’échéance {k} doit être positif." (not
//    a whole number > 0), "La date de l’échéance {k} est invalide." (a date that is given and
//    is not a real yyyy-mm-dd day); instalments that do not add up to the amount: "Les
//    échéances de « {label} » doivent totaliser exactement {amount} F." (no grouping);
//  - two extras above 0 whose trimmed labels are equal in French lower case: "Deux frais
//    connexes ne peuvent pas avoir le même nom.".
std::vector<std::string> validateClassTariffConfiguration(
    const ClassTariffConfiguration& configuration);

// Whether the submitted line differs from the stored one: trimmed labels, amounts, `automatic`,
// the number of instalments, or an instalment at the same position in trimmed label, amount or
// due date.
bool tariffLineChanged(const TariffLine& existing, const TariffLine& submitted);

// The instalment split of "Répartir automatiquement": `count` 0 (or less) clears the schedule;
// otherwise the count is brought within 1 … 12, every instalment but the last gets
// floor(amount ÷ count) and the last the remainder, the labels are the line's label for one
// instalment and "Tranche {k}" otherwise, and each instalment keeps the due date its position
// had among the line's instalments. A fractional amount is split as its whole part; a negative
// or unreadable one as 0.
std::vector<TariffInstallment> splitTariffInstallments(const TariffLine& line, int64_t count);

// The summary beside the tariff screen's form, as the user edits it (amounts that are not
// numbers count as 0).
struct ClassTariffSummary {
  int64_t newStudentTotal = 0;        // "Nouvel élève": registration + tuition + automatic extras
  int64_t returningStudentTotal = 0;  // "Élève réinscrit": re-registration + tuition + automatic
  int64_t tuition = 0;
  int64_t extrasTotal = 0;               // every extra
  int64_t automaticExtrasTotal = 0;      // the automatic ones
  int64_t installmentCount = 0;          // over every line
  int64_t protectedAssignmentCount = 0;  // the lines' assignmentCount
  std::string protectedText;             // "{n} affectation(s) protégée(s)", "" for none
};

ClassTariffSummary classTariffSummary(const ClassTariffConfiguration& configuration);

// Wire forms. A line: {id (null for a new line), kind, label, amount, automatic,
// installments: [{label, amount, dueOn}], assignmentCount}; a configuration: {schoolId, yearId,
// classId, className, registration, reRegistration, tuition, extras}. Amounts that come as
// text are read as numbers; blank or unreadable ones are NaN.
Json toJson(const TariffLine& line);
Json toJson(const ClassTariffConfiguration& configuration);
Json toJson(const ClassTariffSummary& summary);
TariffLine tariffLineFromJson(const Json& json, std::string_view kind);
ClassTariffConfiguration classTariffConfigurationFromJson(const Json& json);

}  // namespace vantrel
