/*
 * Checks a section's six grading rules and turns a valid set into one `grading_profile` upsert.
 * `validateGradingRules` gathers every failed check. `planSaveGradingRules` first checks the
 * permission, then the rules, then picks the record to edit through `editedProfile` and merges the
 * rules into its stored data. `saveGradingRules` plans against the store's current read view and
 * writes only after planning returns, so a refused save writes nothing.
 */
#include "grading/grading_rules.h"

#include <cmath>

#include "access/guards.h"
#include "grading/grading_profile.h"
#include "grading/stored_values.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// The record the save edits: the named one, else the first section the screen shows.
RecordPtr editedProfile(const ReadView& view, std::string_view profileId,
                        std::string_view schoolId) {
  // A named id is looked up as is, even when it names an archived section. If the lookup finds no
  // record, the plan creates one under this same id; it never falls back to the first section.
  if (!profileId.empty()) return view.record(kGradingProfileType, profileId);
  // These are the sections the screen lists: active ones of the school, by ascending position. So
  // the first one is the lowest position, not the first stored record.
  const std::vector<GradingProfile> sections = listGradingProfiles(view, schoolId);
  // A school without active sections has nothing to edit, and the plan creates a new record.
  if (sections.empty()) return nullptr;
  return view.record(kGradingProfileType, sections.front().id);
}

}  // namespace

std::vector<std::string> validateGradingRules(const GradingRules& rules) {
  std::vector<std::string> messages;
  // Written as a negated conjunction so that NaN fails both comparisons and is refused. An
  // infinite scale is refused by `isfinite` even though it is > 0.
  if (!(std::isfinite(rules.defaultScale) && rules.defaultScale > 0)) {
    messages.emplace_back("Le barème doit être strictement positif.");
  }
  // The bound is the scale as sent, even when that scale failed its own check. A scale of 0 with a
  // pass mark of 10 therefore gives two messages, and a NaN pass mark always fails. A pass mark
  // equal to the scale (20 of 20) is accepted.
  if (!(rules.passingGrade >= 0 && rules.passingGrade <= rules.defaultScale)) {
    messages.emplace_back("La moyenne minimale doit être comprise dans le barème.");
  }
  // Only the current spellings are accepted. Older stored ones such as "ignore" or "half_up" are
  // read but can never be written back.
  if (rules.rankingMode != "competition" && rules.rankingMode != "dense") {
    messages.emplace_back("Le mode de classement est invalide.");
  }
  if (rules.absentPolicy != "zero" && rules.absentPolicy != "exclude") {
    messages.emplace_back("La règle d’absence est invalide.");
  }
  if (rules.roundingMode != "nearest" && rules.roundingMode != "floor" &&
      rules.roundingMode != "ceil") {
    messages.emplace_back("La règle d’arrondi est invalide.");
  }
  // The form sends decimals as a double so the whole-number test can see them. For example, 3.5
  // fails `decimals == trunc(decimals)`, 4 fails the upper bound, and NaN fails every comparison.
  const double decimals = rules.decimalPlaces;
  if (!(decimals >= 0 && decimals <= 3 && decimals == std::trunc(decimals))) {
    messages.emplace_back("Le nombre de décimales doit être compris entre 0 et 3.");
  }
  return messages;
}

PlannedGradingRules planSaveGradingRules(const ReadView& view, std::string_view profileId,
                                         std::string_view schoolId, const GradingRules& rules,
                                         const std::optional<ActivePostContext>& acting,
                                         RandomSource& random) {
  // Runs before validation: a caller without settings.write gets the permission error even when
  // the rules are also invalid.
  requirePermission(acting, "settings.write");
  const std::vector<std::string> messages = validateGradingRules(rules);
  // Only the first message is raised, in the order `validateGradingRules` builds them. For
  // example, a pass mark of 25 on 20 together with rounding "round" raises only the pass-mark
  // message.
  if (!messages.empty()) throw UserError(messages.front(), std::string(kInvalidGradingRulesCode));

  const RecordPtr existing = editedProfile(view, profileId, schoolId);
  PlannedGradingRules planned;
  Json data = Json::object();
  if (existing) {
    // The id comes from the record found, not from the argument. With an empty `profileId` it is
    // the id of the section the screen shows.
    planned.profileId = std::string(existing->entityId());
    // The whole stored object is the starting point, so fields outside the six rules (name, key,
    // assessment mode, and others) survive the save.
    data = existing->parsedData();
  } else {
    // A random id is drawn only when no id was given. A given id that matched no record is kept,
    // so the new record is created under it.
    planned.profileId = profileId.empty() ? newUuid(random) : std::string(profileId);
  }
  // In the save test, the older key `absent_policy` no longer appears after the rules are written,
  // so the newly written `absentPolicy` cannot be read behind a stale value.
  overwrite(data, "id", planned.profileId);
  overwrite(data, "schoolId", std::string(schoolId));
  overwrite(data, "defaultScale", numberJson(rules.defaultScale));
  overwrite(data, "passingGrade", numberJson(rules.passingGrade));
  overwrite(data, "rankingMode", rules.rankingMode);
  overwrite(data, "absentPolicy", rules.absentPolicy);
  overwrite(data, "roundingMode", rules.roundingMode);
  overwrite(data, "decimalPlaces", numberJson(rules.decimalPlaces));
  // Setting "active" means saving the rules of an archived section makes it active again.
  overwrite(data, "status", "active");
  // Only a new record receives these modes. An existing section keeps its own, for example
  // "observation" for a preschool section. Plain assignment is enough here because `data` started
  // as an empty object.
  if (!existing) {
    data["assessmentMode"] = "numeric";
    data["periodMode"] = "trimester";
    data["documentKind"] = "bulletin";
  }
  // The plan always holds exactly one change, an upsert of the whole merged object.
  planned.changes.push_back(
      RecordChange{std::string(kGradingProfileType), planned.profileId, "upsert", std::move(data)});
  return planned;
}

std::string saveGradingRules(WorkspaceStore& store, const std::optional<ActivePostContext>& acting,
                             RandomSource& random, std::string_view profileId,
                             std::string_view schoolId, const GradingRules& rules) {
  // Planning may throw the permission or validation error. Because it runs before `mutate`, a
  // refused save leaves the store unchanged.
  PlannedGradingRules planned =
      planSaveGradingRules(store.readView(), profileId, schoolId, rules, acting, random);
  store.mutate(planned.changes);
  return planned.profileId;
}

}  // namespace vantrel
