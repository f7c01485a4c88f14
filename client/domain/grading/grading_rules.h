#pragma once
// Changing a section's grading rules from the "Notes & périodes" screen. Nothing stored is
// recomputed: averages and ranks are computed from the rules each time they are read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/effective_permissions.h"
#include "records/read_view.h"
#include "support/random.h"
#include "sync/workspace_store.h"

namespace vantrel {

// The code of the UserError raised for rules the checks refuse.
inline constexpr std::string_view kInvalidGradingRulesCode = "invalid_grading_rules";

// The six rule fields as the form sends them.
struct GradingRules {
  double defaultScale = 20;
  double passingGrade = 10;
  std::string rankingMode = "competition";
  std::string absentPolicy = "zero";
  std::string roundingMode = "nearest";
  double decimalPlaces = 2;  // a number, so that 3.5 can be refused
};

// The messages of every failed check, in this order (empty when the rules are valid):
// a finite scale > 0, "Le barème doit être strictement positif."; a pass mark from 0 to the
// scale, "La moyenne minimale doit être comprise dans le barème."; ranking "competition" or
// "dense", "Le mode de classement est invalide."; absences "zero" or "exclude", "La règle
// d’absence est invalide."; rounding "nearest", "floor" or "ceil", "La règle d’arrondi est
// invalide."; decimals a whole number from 0 to 3, "Le nombre de décimales doit être compris
// entre 0 et 3.".
std::vector<std::string> validateGradingRules(const GradingRules& rules);

struct PlannedGradingRules {
  std::string profileId;
  std::vector<RecordChange> changes;  // one `grading_profile` upsert
};

// Plans the save of a section's rules. Raises the guard's UserError without settings.write,
// then UserError(first message of validateGradingRules, kInvalidGradingRulesCode).
//
// The section edited is the record with `profileId`; with an empty `profileId`, the school's
// first active section (the one the screen shows); with neither, a new record with an id
// from `random`. Its stored data is kept and overwritten by `id`, `schoolId`, the six rules
// and `status` "active"; a new record also gets `assessmentMode` "numeric", `periodMode`
// "trimester" and `documentKind` "bulletin".
PlannedGradingRules planSaveGradingRules(const ReadView& view, std::string_view profileId,
                                         std::string_view schoolId, const GradingRules& rules,
                                         const std::optional<ActivePostContext>& acting,
                                         RandomSource& random);

// Plans as above and writes the change; returns the profile id.
std::string saveGradingRules(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                             RandomSource& random, std::string_view profileId,
                             std::string_view schoolId, const GradingRules& rules);

}  // namespace vantrel
