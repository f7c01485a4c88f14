#include "screens/post_abilities.h"

#include <algorithm>
#include <array>
#include <string>

namespace vantrel {
namespace {

struct AbilityRule {
  std::string_view name;
  std::array<std::string_view, 2> anyOf;  // one of them grants it (blank entries are unused)
};

constexpr AbilityRule kAbilities[] = {
    {"changeYears", {"years.write"}},
    {"changeSchoolSettings", {"settings.write"}},
    {"archivePosts", {"archives.execute"}},
    {"manageHolidaySessions", {"holiday.sessions.manage"}},
    {"exportLists", {"reports.read", "exports.run"}},
};

}  // namespace

std::vector<std::pair<std::string_view, bool>> postAbilities(
    const std::vector<std::string>& permissions) {
  std::vector<std::pair<std::string_view, bool>> abilities;
  for (const AbilityRule& rule : kAbilities) {
    const bool granted = std::any_of(rule.anyOf.begin(), rule.anyOf.end(), [&](auto key) {
      return !key.empty() &&
             std::find(permissions.begin(), permissions.end(), key) != permissions.end();
    });
    abilities.emplace_back(rule.name, granted);
  }
  return abilities;
}

bool hasAbility(std::string_view name, const std::vector<std::string>& permissions) {
  for (const auto& [ability, granted] : postAbilities(permissions)) {
    if (ability == name) return granted;
  }
  return false;
}

}  // namespace vantrel
