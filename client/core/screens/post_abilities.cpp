/*
 * Maps a post's role key and effective permissions onto a fixed list of named abilities.
 * postAbilities walks kAbilities in table order. It grants each rule either by role, for
 * Direction-only rules, or by the post holding any one listed permission. hasAbility reads one
 * name out of that list.
 */
#include "screens/post_abilities.h"

#include <algorithm>
#include <array>
#include <string>

#include "access/roles.h"

namespace vantrel {
namespace {

struct AbilityRule {
  std::string_view name;
  // Both slots are checked on every call, so a rule can list up to two alternatives.
  std::array<std::string_view, 2> anyOf;  // one of them grants it (blank entries are unused)
  bool directionOnly = false;             // the Direction's role grants it, and only it
};

constexpr AbilityRule kAbilities[] = {
    {"changeYears", {"years.write"}},
    {"changeSchoolSettings", {"settings.write"}},
    {"archivePosts", {"archives.execute"}},
    {"manageHolidaySessions", {"holiday.sessions.manage"}},
    {"exportLists", {"reports.read", "exports.run"}},
    {"readFinance", {"finance.read"}},
    {"assignOptionalFees", {"fees.write"}},
    {"correctEnrollmentTypes", {}, true},
    {"deleteStudents", {}, true},
};

}  // namespace

std::vector<std::pair<std::string_view, bool>> postAbilities(
    std::string_view roleKey, const std::vector<std::string>& permissions) {
  std::vector<std::pair<std::string_view, bool>> abilities;
  for (const AbilityRule& rule : kAbilities) {
    // A Direction-only rule never looks at permissions: a post of another role that holds every
    // key still gets false here.
    const bool granted =
        rule.directionOnly
            ? roleKey == kDirectionRoleKey
            : std::any_of(rule.anyOf.begin(), rule.anyOf.end(), [&](auto key) {
                return !key.empty() &&
                       std::find(permissions.begin(), permissions.end(), key) != permissions.end();
              });
    // The result order follows kAbilities, one pair per rule.
    abilities.emplace_back(rule.name, granted);
  }
  return abilities;
}

bool hasAbility(std::string_view name, std::string_view roleKey,
                const std::vector<std::string>& permissions) {
  for (const auto& [ability, granted] : postAbilities(roleKey, permissions)) {
    // The whole list is rebuilt on each call, and an unknown name falls through to false.
    if (ability == name) return granted;
  }
  return false;
}

}  // namespace vantrel
