/*
 * Tests that the settings cards' verdicts match the route guard for several posts, and that post
 * abilities follow each permission and the direction role. Both tests are table driven: each case
 * gives its inputs and expected outcome, and the loop labels any failure with the case's name or
 * role key.
 */
#include "screens/settings_cards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "routing/route_access.h"
#include "screens/post_abilities.h"

namespace vantrel {
namespace settings_cards_test {

// Keeps the keys of allowed cards in the order settingsCards returns them, so comparing with an
// expected list also checks the order.
std::vector<std::string> allowedKeys(const std::vector<SettingsCard>& cards) {
  std::vector<std::string> keys;
  for (const SettingsCard& card : cards) {
    if (card.allowed) keys.push_back(card.key);
  }
  return keys;
}

TEST(SettingsCards, AreAllowedAsTheRouteGuardOpensTheirScreens) {
  struct Case {
    std::string name;
    std::string roleKey;
    std::vector<std::string> permissions;
    std::vector<std::string> allowed;
  };
  // The cases cover five posts: the direction role with an empty list, a built-in role with
  // settings.read, a custom role key holding only posts.manage, a role with an unrelated
  // permission, and an empty role key, which is refused even with both permissions.
  const std::vector<Case> cases = {
      {"the Direction opens everything, whatever its list",
       "direction",
       {},
       {"account", "sync", "school", "posts", "grading", "about"}},
      {"settings.read without posts.manage",
       "administration",
       {"settings.read"},
       {"account", "sync", "school", "grading", "about"}},
      {"posts.manage alone: the posts and the synchronisation",
       "custom:school-1:role-1",
       {"posts.manage"},
       {"sync", "posts"}},
      // The synchronisation screen is open to every post, as the guard has it.
      {"no settings permission", "accounting", {"finance.read"}, {"sync"}},
      {"no valid role: nothing", "", {"settings.read", "posts.manage"}, {}},
  };
  for (const Case& test : cases) {
    // Labels every failure in this iteration with the case's name.
    SCOPED_TRACE(test.name);
    const std::vector<SettingsCard> cards = settingsCards(test.roleKey, test.permissions);
    EXPECT_EQ(allowedKeys(cards), test.allowed);
    // ASSERT rather than EXPECT: a wrong count ends the test before the per-card loop below runs
    // on it.
    ASSERT_EQ(cards.size(), 6u);  // every card is sent, with its verdict
    for (const SettingsCard& card : cards) {
      // Checks each card against canOpenRoute itself, so this holds whatever the guard's rules
      // are, while the expected lists above pin today's rules.
      EXPECT_EQ(card.allowed, canOpenRoute(test.roleKey, card.route, test.permissions)) << card.key;
    }
  }
}

TEST(PostAbilities, FollowThePermissionsBehindEachAndTheDirectionsRole) {
  struct Case {
    std::string roleKey;
    std::vector<std::string> permissions;
    std::vector<std::pair<std::string_view, bool>> abilities;
  };
  // Each case lists the same nine abilities in a fixed order, and the whole result is compared at
  // once, so a missing or reordered ability fails too.
  const std::vector<Case> cases = {
      {"secretariat",
       {},
       {{"changeYears", false},
        {"changeSchoolSettings", false},
        {"archivePosts", false},
        {"manageHolidaySessions", false},
        {"exportLists", false},
        {"readFinance", false},
        {"assignOptionalFees", false},
        {"correctEnrollmentTypes", false},
        {"deleteStudents", false}}},
      // Every permission, but not the Direction: the pupils' files stay the Direction's.
      {"custom:school:1",
       {"years.write", "settings.write", "archives.execute", "holiday.sessions.manage",
        "reports.read", "finance.read", "fees.write"},
       {{"changeYears", true},
        {"changeSchoolSettings", true},
        {"archivePosts", true},
        {"manageHolidaySessions", true},
        {"exportLists", true},
        {"readFinance", true},
        {"assignOptionalFees", true},
        {"correctEnrollmentTypes", false},
        {"deleteStudents", false}}},
      // Reading years or settings grants no change; either export permission exports; the
      // Direction's role corrects and deletes pupils' files whatever its permissions, but gives
      // optional fees only through fees.write like any post.
      {"direction",
       {"years.read", "settings.read", "exports.run"},
       {{"changeYears", false},
        {"changeSchoolSettings", false},
        {"archivePosts", false},
        {"manageHolidaySessions", false},
        {"exportLists", true},
        {"readFinance", false},
        {"assignOptionalFees", false},
        {"correctEnrollmentTypes", true},
        {"deleteStudents", true}}},
  };
  for (const Case& test : cases) {
    // The cases have no names, so the role key identifies a failing case.
    EXPECT_EQ(postAbilities(test.roleKey, test.permissions), test.abilities) << test.roleKey;
  }
}

}  // namespace settings_cards_test
}  // namespace vantrel
