/*
 * Checks the route table and the route guard against fixed expectations and by exhaustive search.
 * The table tests look routes up by path, render them with describe or toJson, and check redirects
 * and holiday counterparts. The guard tests build GuardState values with small composable helpers
 * and compare guardRedirect's answer, with an empty string standing for nullopt. follow replays
 * the guard the way the router would. The last test runs follow over every route and a list of odd
 * paths, for 64 flag combinations and several posts, so that no redirect chain may loop.
 */
#include "routing/route_guard.h"

#include <gtest/gtest.h>

#include <set>

#include "access/permissions.h"
#include "access/roles.h"
#include "routing/route_access.h"
#include "routing/route_table.h"
#include "routing/switched_off_routes.h"

namespace vantrel {
namespace route_guard_test {

// A role key that is not a system role. The cases expecting it to reach /app/departments only hold
// if isValidRoleKey accepts it, so what it may open comes from the permission list passed with it.
const std::string kCustomRole = "custom:school-1:role-1";

// ---------------------------------------------------------------------------------------------
// The route table

// "name SCREEN [department] public flow=create → /redirect", the parts a route has.
std::string describe(const RouteRecord* route) {
  // Renders a route as one comparable string. With no name, the screen id is left out too, so a
  // redirect-only route starts with a space that the last line strips: the root route gives
  // "public → /launch".
  if (route == nullptr) return "(none)";
  std::string text = route->name.empty() ? "" : route->name + " " + route->screenId;
  if (!route->department.empty()) text += " [" + route->department + "]";
  if (route->isPublic) text += " public";
  if (!route->flow.empty()) text += " flow=" + route->flow;
  if (!route->redirect.empty()) text += " → " + route->redirect;
  return text.starts_with(' ') ? text.substr(1) : text;
}

TEST(RouteTable, FindsTheRouteAPathOpens) {
  // Each pair is a path as a user might type it and the describe text of the route findRoute picks
  // for it. Query, fragment and trailing slash are ignored, while empty segments, a missing
  // leading slash or an extra suffix match nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"/", "public → /launch"},
      {"", "public → /launch"},
      {"/?from=host", "public → /launch"},
      {"/launch", "launch SYS-001 public"},
      {"/login/", "web-login AUTH-WEB-001 public"},
      {"/onboarding", "public flow=create → /onboarding/school"},
      {"/onboarding/school", "onboarding-school ONB-001 public flow=create"},
      {"/onboarding/fees", "public flow=create → /onboarding/school"},
      {"/poste", "post-select AUTH-001"},
      {"/app", "→ /app/departments"},
      {"/app/departments", "departments GLB-001"},
      {"/app/help", "help GLB-004"},
      {"/app/status", "sync-status GLB-003 [configuration]"},
      {"/app/settings/account", "account-settings CFG-009 [configuration]"},
      {"/app/holiday", "holiday-overview HOL-001 [direction]"},
      {"/app/holiday/students/7/results", "holiday-student-results HOL-010 [administration]"},
      {"/app/holiday/enrollments", "→ /app/holiday/students"},
      {"/app/holiday/students/7/payments", "holiday-student-payments HOL-009 [finance]"},
      {"/app/holiday/reports/7/preview", "holiday-report-preview HOL-015 [pedagogy]"},
      // A fixed segment outranks a placeholder at the same place.
      {"/app/administration/students/import", "student-import STU-003 [administration]"},
      {"/app/administration/students/new", "student-new STU-002 [administration]"},
      {"/app/administration/students/st-9", "student-detail STU-010 [administration]"},
      {"/app/administration/students/st-9/finance/?tab=2",
       "student-finance STU-016 [administration]"},
      {"/app/finance/payments/new", "payment-new PAY-002 [finance]"},
      {"/app/finance/payments/p-1", "payment-detail PAY-003 [finance]"},
      {"/app/finance/payments/p-1/edit", "payment-edit PAY-004 [finance]"},
      {"/app/finance/fees/new", "fee-new FEE-004 [finance]"},
      {"/app/finance/fees/class/c-1", "class-tariff-configuration FEE-006 [finance]"},
      {"/app/finance/fees/class", "fee-detail FEE-002 [finance]"},
      {"/app/finance/fees/class/edit", "class-tariff-configuration FEE-006 [finance]"},
      {"/app/finance/fees/f-1/edit", "fee-edit FEE-003 [finance]"},
      {"/app/pedagogy/grades/review", "grade-review GRA-004 [pedagogy]"},
      {"/app/pedagogy/bulletins/classes/c-1/students/s-1?print=1",
       "bulletin-preview BUL-003 [pedagogy]"},
      {"/app/pedagogy/bulletins/classes/c-1/print", "bulletin-batch BUL-004 [pedagogy]"},
      {"/app/settings/posts", "accounts CFG-020 [configuration]"},
      {"/app/fees", "→ /app/finance"},
      {"/app/courses", "→ /app/administration/subjects"},
      // No route: below a route, switched off, a payment's cancel path, malformed paths.
      {"/app/finance/unknown", "(none)"},
      {"/app/students/7", "(none)"},
      {"/app/reports", "(none)"},
      {"/app/administration/students/st-9/life", "(none)"},
      {"/app/finance/payments/p-1/cancel", "(none)"},
      {"/app/finance/payments//edit", "(none)"},
      {"/app//finance", "(none)"},
      {"app/finance", "(none)"},
      {"/launchpad", "(none)"},
  };
  // The path is streamed on failure so that the failing case is named.
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(describe(findRoute(path)), expected) << path;
  }
}

// A concrete path of `route`: each placeholder gets a value of its own.
std::string concretePath(const RouteRecord& route) {
  // Walks the pattern segment by segment from after the leading slash, and placeholders become 7,
  // 8 and so on in order: "/app/finance/payments/:id/edit" gives "/app/finance/payments/7/edit".
  std::string path;
  int next = 7;
  size_t start = 1;
  // Using <= lets a final empty segment through, so the root pattern "/" yields "/" rather than an
  // empty string.
  while (start <= route.path.size()) {
    size_t end = route.path.find('/', start);
    if (end == std::string::npos) end = route.path.size();
    const std::string segment = route.path.substr(start, end - start);
    path += "/" + (segment.starts_with(':') ? std::to_string(next++) : segment);
    start = end + 1;
  }
  // Only an empty pattern leaves path empty, and it is mapped to the root.
  return path.empty() ? "/" : path;
}

// For every table entry, findRoute must return that very record at a concrete path, so no other
// pattern outranks it. Its pattern must already be normalized, and no switched-off rule may hide
// it.
TEST(RouteTable, EveryRouteIsFoundAtItsOwnPathAndNamedOnce) {
  std::set<std::string> names;
  for (const RouteRecord& route : routeTable()) {
    const std::string path = concretePath(route);
    EXPECT_EQ(findRoute(path), &route) << route.path << " as " << path;
    EXPECT_EQ(normalizeRoutePath(route.path), route.path) << route.path;
    EXPECT_FALSE(switchedOffReplacement(path).has_value()) << route.path;
    // Comparing the two emptiness flags with EXPECT_NE demands exactly one of name and redirect.
    EXPECT_NE(route.name.empty(), route.redirect.empty()) << route.path;
    if (!route.name.empty()) {
      // insert(...).second is false when the name was seen before, so a repeated name fails here.
      EXPECT_TRUE(names.insert(route.name).second) << route.name;
    }
  }
}

// routeRedirect answers only for the redirecting route itself, not for paths below it. The empty
// expectation stands for nullopt.
TEST(RouteTable, RedirectRoutesLeadToScreens) {
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/launch"},
      {"/activate", "/launch"},
      {"/bootstrap", "/start"},
      {"/onboarding", "/onboarding/school"},
      {"/onboarding/", "/onboarding/school"},
      {"/onboarding/organization", "/onboarding/school"},
      {"/onboarding/fees", "/onboarding/school"},
      {"/onboarding/grading", "/onboarding/school"},
      {"/onboarding/posts", "/onboarding/school"},
      {"/onboarding/review?step=2", "/onboarding/school"},
      {"/app", "/app/departments"},
      {"/app/?x=1", "/app/departments"},
      {"/app/holiday/enrollments", "/app/holiday/students"},
      {"/app/students", "/app/administration/students"},
      {"/app/classes", "/app/administration/classes"},
      {"/app/admin-courses", "/app/administration/courses"},
      {"/app/courses", "/app/administration/subjects"},
      {"/app/grades", "/app/pedagogy/grades"},
      {"/app/bulletins", "/app/pedagogy/bulletins"},
      {"/app/fees#open", "/app/finance"},
      // Only the route itself redirects.
      {"/app/fees/7", ""},
      {"/app/holiday/enrollments/7", ""},
      {"/launch", ""},
      {"/app/departments", ""},
  };
  for (const auto& [path, target] : cases) {
    EXPECT_EQ(routeRedirect(path).value_or(""), target) << path;
  }
  // A redirect that led to a missing route, or to another redirect, would be a broken link.
  for (const RouteRecord& route : routeTable()) {
    if (route.redirect.empty()) continue;
    const RouteRecord* target = findRoute(route.redirect);
    ASSERT_NE(target, nullptr) << route.path << " → " << route.redirect;
    EXPECT_TRUE(target->redirect.empty()) << route.path << " → " << route.redirect;
  }
}

// holidayEquivalent matches exactly: a department without a counterpart, an empty one or a
// differently cased one gives nullopt.
TEST(RouteTable, HolidayEquivalents) {
  const std::pair<const char*, const char*> cases[] = {
      {"direction", "/app/holiday"},
      {"administration", "/app/holiday/administration"},
      {"finance", "/app/holiday/finance"},
      {"pedagogy", "/app/holiday/pedagogy"},
      {"configuration", ""},
      {"", ""},
      {"Finance", ""},
  };
  for (const auto& [department, route] : cases) {
    EXPECT_EQ(holidayEquivalent(department).value_or(""), route) << department;
  }
}

// Sibling prefixes such as "/app/holidays" and paths outside /app do not count, and query and
// trailing slash are ignored.
TEST(RouteGuard, HolidayPaths) {
  for (const char* path :
       {"/app/holiday", "/app/holiday/", "/app/holiday/finance?x=1", "/app/holiday/students/s-1"}) {
    EXPECT_TRUE(isHolidayPath(path)) << path;
  }
  for (const char* path :
       {"/app", "/app/holidays", "/app/finance", "/holiday", "/app/departments"}) {
    EXPECT_FALSE(isHolidayPath(path)) << path;
  }
}

// Compares dumped strings, so key order and the omission of empty fields (no department, no flow,
// no name on a redirect) are part of the expectation.
TEST(RouteTable, JsonHasTheShapeOfARouterRecord) {
  const std::pair<const char*, const char*> cases[] = {
      {"/app/finance/payments/7",
       R"({"path":"/app/finance/payments/:id","name":"payment-detail",)"
       R"("meta":{"public":false,"screenId":"PAY-003","department":"finance"}})"},
      {"/app/departments", R"({"path":"/app/departments","name":"departments",)"
                           R"("meta":{"public":false,"screenId":"GLB-001"}})"},
      {"/onboarding/school", R"({"path":"/onboarding/school","name":"onboarding-school",)"
                             R"("meta":{"public":true,"screenId":"ONB-001","flow":"create"}})"},
      {"/", R"({"path":"/","redirect":"/launch","meta":{"public":true}})"},
  };
  for (const auto& [path, json] : cases) {
    const RouteRecord* route = findRoute(path);
    ASSERT_NE(route, nullptr) << path;
    EXPECT_EQ(toJson(*route).dump(), json) << path;
  }
}

// ---------------------------------------------------------------------------------------------
// The route guard

GuardState signedIn(bool hasSchools) {
  // Signed in with no school open. hasSchools picks whether the account already has schools.
  return {.signedIn = true, .hasSchools = hasSchools};
}

// Signed in, the account has schools, a school is open, and there is no post yet.
GuardState schoolOpen() {
  return {.signedIn = true, .hasSchools = true, .schoolOpen = true};
}

// An active post in an open school with explicit permissions. The role's validity is not checked
// here, so invalid keys can be tested.
GuardState atPost(std::string_view role, std::vector<std::string> permissions) {
  GuardState state = schoolOpen();
  state.postActive = true;
  state.roleKey = role;
  state.permissions = std::move(permissions);
  return state;
}

// Uses the grants defaultGrants returns for the role.
GuardState atPost(std::string_view role) {
  return atPost(role, defaultGrants(role));
}

// Takes the state by value so the helpers compose, as in locked(atPost("grades")).
GuardState locked(GuardState state) {
  state.deviceLocked = true;
  return state;
}

GuardState inHoliday(GuardState state) {
  state.holidayContext = true;
  return state;
}

// Readable summary attached to failing guard expectations. Permissions are reported only by count.
std::string describe(const GuardState& state) {
  if (!state.signedIn) return "signed out";
  std::string text = "signed in";
  if (state.hasSchools) text += ", schools";
  if (state.deviceLocked) text += ", locked";
  if (state.schoolOpen) text += ", school open";
  if (state.postActive) {
    text += ", post [" + state.roleKey + "] with " + std::to_string(state.permissions.size()) +
            " grants";
  }
  if (state.holidayContext) text += ", holiday";
  return text;
}

// One expectation: the path navigated to in the given state, and the expected redirect.
struct GuardCase {
  GuardState state;
  const char* path;
  const char* redirect;  // "" when the navigation goes on
};

void expectGuard(std::initializer_list<GuardCase> cases) {
  for (const GuardCase& c : cases) {
    // value_or("") folds nullopt into the empty string the cases use for a navigation that goes
    // on.
    EXPECT_EQ(guardRedirect(c.path, c.state).value_or(""), c.redirect)
        << c.path << " (" << describe(c.state) << ")";
  }
}

// Step 1 runs before the sign-in check, so even signed out "/" and "/app/fees?tab=open" are
// renamed, and the query and fragment follow the rename.
TEST(RouteGuard, RedirectRoutesComeFirstAndKeepTheQuery) {
  expectGuard({
      {{}, "/", "/launch"},
      {{}, "/activate", "/launch"},
      {{}, "/app/fees?tab=open", "/app/finance?tab=open"},
      {signedIn(true), "/?from=host#top", "/launch?from=host#top"},
      {signedIn(false), "/bootstrap", "/start"},
      {signedIn(false), "/onboarding/", "/onboarding/school"},
      {signedIn(false), "/onboarding/review?step=3", "/onboarding/school?step=3"},
      {atPost("administration"), "/app", "/app/departments"},
      {atPost("administration"), "/app/students?q=ab", "/app/administration/students?q=ab"},
      {inHoliday(atPost("direction")), "/app/holiday/enrollments?session=h-1",
       "/app/holiday/students?session=h-1"},
  });
}

// Query and trailing slash do not matter for /launch and /login. Switched-off and unknown paths
// still go to /login, because sign-in is checked before the switched-off table.
TEST(RouteGuard, SignedOutOnlyReachesLaunchAndLogin) {
  expectGuard({
      {{}, "/launch", ""},
      {{}, "/launch/", ""},
      {{}, "/login?next=/app/finance", ""},
      {{}, "/welcome", "/login"},
      {{}, "/start", "/login"},
      {{}, "/onboarding/school", "/login"},
      {{}, "/poste", "/login"},
      {{}, "/app/finance", "/login"},
      {{}, "/app/departments?from=menu", "/login"},
      // Before the switched-off table.
      {{}, "/app/reports/educmaster", "/login"},
      {{}, "/import-v1", "/login"},
      {{}, "/unknown", "/login"},
      // The store's other fields do not let a signed-out user through.
      {{.hasSchools = true, .deviceLocked = true, .schoolOpen = true}, "/welcome", "/login"},
  });
}

// The target depends only on hasSchools; an active post or a device lock does not change it.
TEST(RouteGuard, SignedInLoginLeadsToTheSchools) {
  expectGuard({
      {signedIn(true), "/login", "/welcome"},
      {signedIn(true), "/login/?next=x", "/welcome"},
      {signedIn(false), "/login", "/start"},
      {atPost("direction"), "/login", "/welcome"},
      {locked(signedIn(false)), "/login", "/start"},
  });
}

// Replacements drop the query ("/app/reports?year=2024" becomes "/app/administration"). They apply
// whatever the school, post or holiday state, because step 4 is checked before those.
TEST(RouteGuard, SwitchedOffRoutesGoToTheirReplacement) {
  expectGuard({
      {atPost("administration"), "/app/reports/educmaster", "/app/administration"},
      {atPost("direction"), "/app/reports?year=2024", "/app/administration"},
      {atPost("direction"), "/app/administration/students/st-9/life?tab=2",
       "/app/administration/students/st-9"},
      {atPost("direction"), "/app/settings/branding", "/app/settings/school"},
      {signedIn(false), "/import-v1", "/start"},
      {signedIn(true), "/restore-cloud/step", "/start"},
      // Before the school and the post are asked for.
      {signedIn(true), "/app/backup", "/app/settings"},
      {schoolOpen(), "/app/direction/health", "/app/direction"},
      // Before the holiday session's counterparts.
      {inHoliday(atPost("accounting")), "/app/finance/arrears/reminders", "/app/finance/arrears"},
  });
}

// A locked device with an active post still goes from /start to /welcome, since step 5 is checked
// before step 6.
TEST(RouteGuard, LaunchAndStartLeadToTheSchoolsOnceThereAreSome) {
  expectGuard({
      {signedIn(true), "/launch", "/welcome"},
      {signedIn(true), "/start?x=1", "/welcome"},
      {atPost("direction"), "/start", "/welcome"},
      // Before the device lock.
      {locked(atPost("direction")), "/start", "/welcome"},
      {signedIn(false), "/launch", ""},
      {signedIn(false), "/start", ""},
  });
}

// hasSchools is cleared so step 5 cannot fire first and step 6 decides.
TEST(RouteGuard, ALockedDeviceSkipsSchoolCreation) {
  GuardState openNoSchools = locked(schoolOpen());
  openNoSchools.hasSchools = false;
  GuardState postNoSchools = locked(atPost("accounting"));
  postNoSchools.hasSchools = false;
  // Two cases rest on other code. "teacher" must fail isValidRoleKey for /poste to come back with
  // an open school. "/onboardings" is not below /onboarding, so step 6 leaves it alone and the
  // missing open school sends it to /start.
  expectGuard({
      {locked(signedIn(false)), "/start", "/welcome"},
      {openNoSchools, "/start", "/poste"},
      {postNoSchools, "/start", "/app/departments"},
      {locked(signedIn(true)), "/onboarding/school", "/welcome"},
      {locked(schoolOpen()), "/onboarding/school?step=1", "/poste"},
      {locked(atPost("grades")), "/onboarding/school", "/app/departments"},
      {locked(atPost("grades")), "/onboarding/anything/else", "/app/departments"},
      // A post that is not usable is no active post.
      {locked(atPost("teacher")), "/onboarding/school", "/poste"},
      {[] {
         // A post flagged active while no school is open is ignored by guardRedirect, so the
         // answer depends on schoolOpen alone and is /welcome.
         GuardState state = locked(signedIn(true));
         state.postActive = true;
         state.roleKey = "direction";
         return state;
       }(),
       "/onboarding/school", "/welcome"},
      // Without the lock the creation flow is open.
      {signedIn(true), "/onboarding/school", ""},
      {atPost("grades"), "/onboarding/school", ""},
      {locked(signedIn(true)), "/onboardings", "/start"},
  });
}

// signedIn(false) means no schools here. A locked device keeps /welcome even without schools, and
// a trailing slash still matches.
TEST(RouteGuard, WelcomeWithoutSchoolsLeadsToStart) {
  expectGuard({
      {signedIn(false), "/welcome", "/start"},
      {signedIn(false), "/welcome/", "/start"},
      {locked(signedIn(false)), "/welcome", ""},
      {signedIn(true), "/welcome", ""},
      {atPost("direction"), "/welcome", ""},
  });
}

// Public routes such as /welcome and /onboarding/school pass without a school. /poste, /app paths
// and unknown paths go to /start.
TEST(RouteGuard, WithoutAnOpenSchoolOnlyPublicRoutesPass) {
  expectGuard({
      {signedIn(true), "/welcome", ""},
      {signedIn(true), "/onboarding/school", ""},
      {signedIn(false), "/onboarding/school", ""},
      {signedIn(true), "/poste", "/start"},
      {signedIn(true), "/app/departments", "/start"},
      {signedIn(true), "/app/finance?tab=x", "/start"},
      {signedIn(true), "/unknown", "/start"},
      // A post left active by a school that is no longer open does not count.
      {[] {
         // An active post with the school closed: postActive is false inside guardRedirect, and
         // step 9 sends the path to /start before any post check.
         GuardState state = atPost("direction");
         state.schoolOpen = false;
         return state;
       }(),
       "/app/direction", "/start"},
  });
}

// Only /app and below ask for a post. "/appendix" is a sibling that passes, "/app/reports" is
// switched off first, and an empty or unusable role key sends even a post with grants to /poste.
TEST(RouteGuard, WithoutAnActivePostTheShellAsksForOne) {
  expectGuard({
      {schoolOpen(), "/app/departments", "/poste"},
      {schoolOpen(), "/app/finance/payments/new", "/poste"},
      {schoolOpen(), "/app/reports", "/app/administration"},
      {schoolOpen(), "/app/unknown", "/poste"},
      {schoolOpen(), "/poste", ""},
      {schoolOpen(), "/welcome", ""},
      {schoolOpen(), "/appendix", ""},
      {atPost(""), "/app/departments", "/poste"},
      {atPost("teacher", {"finance.read"}), "/app/finance", "/poste"},
      {atPost("direction"), "/poste", ""},
  });
}

// Worked example: accounting at "/app/finance/payments/p-1" lies in the finance area. The route's
// department is finance, and the post may open its counterpart /app/holiday/finance, so it goes
// there. Administration at "/app/finance" gets /app/departments because it may not open that
// counterpart. Paths outside the four areas, like "/app/financial", fall through to route access.
TEST(RouteGuard, AHolidaySessionReplacesTheYearDepartments) {
  expectGuard({
      {inHoliday(atPost("accounting")), "/app/finance", "/app/holiday/finance"},
      {inHoliday(atPost("accounting")), "/app/finance/payments/p-1?tab=2", "/app/holiday/finance"},
      {inHoliday(atPost("administration")), "/app/finance", "/app/departments"},
      {inHoliday(atPost("administration")), "/app/administration/students/st-9",
       "/app/holiday/administration"},
      {inHoliday(atPost("accounting")), "/app/administration", "/app/departments"},
      {inHoliday(atPost("grades")), "/app/pedagogy/grades", "/app/holiday/pedagogy"},
      {inHoliday(atPost("direction")), "/app/direction", "/app/holiday"},
      {inHoliday(atPost("direction")), "/app/pedagogy/results", "/app/holiday/pedagogy"},
      // The holiday overview needs holiday.read only.
      {inHoliday(atPost("accounting")), "/app/direction", "/app/holiday"},
      {inHoliday(atPost(kCustomRole, {})), "/app/direction", "/app/departments"},
      // A path no route matches takes its area's department.
      {inHoliday(atPost("accounting")), "/app/finance/unknown", "/app/holiday/finance"},
      // Other areas are left to route access.
      {inHoliday(atPost("accounting")), "/app/holiday/finance", ""},
      {inHoliday(atPost("accounting")), "/app/departments", ""},
      {inHoliday(atPost("direction")), "/app/settings/school", ""},
      {inHoliday(atPost("accounting")), "/app/settings", "/app/finance"},
      {inHoliday(atPost("administration")), "/app/holiday/finance", "/app/administration"},
      {inHoliday(atPost("accounting")), "/app/financial", "/app/finance"},
  });
}

// Home is homeRouteFor's answer for the role and grants: /app/administration for administration,
// and /app/pedagogy/discipline for a custom role holding only discipline.read. Paths outside /app
// pass whatever the grants.
TEST(RouteGuard, ARouteThePostMayNotOpenSendsItHome) {
  expectGuard({
      {atPost("administration"), "/app/finance", "/app/administration"},
      {atPost("administration"), "/app/finance/payments?tab=open", "/app/administration"},
      {atPost("accounting"), "/app/administration/students", "/app/finance"},
      {atPost("grades"), "/app/settings", "/app/pedagogy/grades"},
      {atPost("grades"), "/app/direction", "/app/pedagogy/grades"},
      {atPost("administration"), "/app/unknown", "/app/administration"},
      {atPost(kCustomRole, {"reports.read"}), "/app/finance", "/app/departments"},
      {atPost(kCustomRole, {"discipline.read"}), "/app/pedagogy", "/app/pedagogy/discipline"},
      // Routes the post may open.
      {atPost("accounting"), "/app/finance/payments/p-1", ""},
      {atPost("administration"), "/app/administration/students/st-9/profile", ""},
      {atPost(kCustomRole, {}), "/app/departments", ""},
      {atPost(kCustomRole, {}), "/app/status", ""},
      {atPost("direction"), "/app/direction", ""},
      {atPost("direction"), "/app/unknown", ""},
      // Outside the shell the post's grants do not decide.
      {atPost(kCustomRole, {}), "/poste", ""},
      {atPost(kCustomRole, {}), "/unknown", ""},
  });
}

// Follows the guard from `start` as the router would; the trail of paths, ending with
// " (no rest)" when it still redirects after `limit` steps.
std::string follow(std::string start, const GuardState& state, int limit = 6) {
  // The trail starts with the path itself and gains " → target" for each redirect.
  std::string trail = start;
  std::string at = std::move(start);
  // At most limit redirects are followed; one more call then tells whether the last target rests.
  for (int step = 0; step < limit; ++step) {
    std::optional<std::string> next = guardRedirect(at, state);
    if (!next) return trail;
    at = std::move(*next);
    trail += " → " + at;
  }
  // A trail with limit arrows still counts as resting when its last path passes.
  return guardRedirect(at, state) ? trail + " (no rest)" : trail;
}

// Each trail is the full chain. For example, a signed-in user without an open school at
// /app/departments gets /start from step 9, then /welcome from step 5, which passes.
TEST(RouteGuard, NavigationsFromStartToRest) {
  struct Case {
    GuardState state;
    const char* start;
    const char* trail;
  };
  const Case cases[] = {
      {atPost("administration"), "/app/reports/educmaster",
       "/app/reports/educmaster → /app/administration"},
      {atPost(kCustomRole, {"finance.read"}), "/app/reports/educmaster",
       "/app/reports/educmaster → /app/administration → /app/finance"},
      {{}, "/app/finance", "/app/finance → /login"},
      {signedIn(true), "/login", "/login → /welcome"},
      {inHoliday(atPost("accounting")), "/app/finance", "/app/finance → /app/holiday/finance"},
      {inHoliday(atPost("administration")), "/app/finance", "/app/finance → /app/departments"},
      {inHoliday(atPost("accounting")), "/app/fees?tab=x",
       "/app/fees?tab=x → /app/finance?tab=x → /app/holiday/finance"},
      {inHoliday(atPost("administration")), "/app/holiday/finance",
       "/app/holiday/finance → /app/administration → /app/holiday/administration"},
      {signedIn(true), "/", "/ → /launch → /welcome"},
      {signedIn(false), "/app/students", "/app/students → /app/administration/students → /start"},
      {signedIn(true), "/app/departments", "/app/departments → /start → /welcome"},
      {signedIn(true), "/restore-cloud", "/restore-cloud → /start → /welcome"},
      {locked(signedIn(false)), "/app", "/app → /app/departments → /start → /welcome"},
      {schoolOpen(), "/app", "/app → /app/departments → /poste"},
      {atPost(kCustomRole, {"reports.read"}), "/app/reports",
       "/app/reports → /app/administration → /app/departments"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(follow(c.start, c.state), c.trail) << describe(c.state);
  }
}

// Every route of the table with its placeholders filled, and paths no route or a switched-off
// route covers.
std::vector<std::string> pathsToFollow() {
  // Each route is added twice: at its concrete path, and with a trailing slash and a query added.
  std::vector<std::string> paths;
  for (const RouteRecord& route : routeTable()) {
    paths.push_back(concretePath(route));
    paths.push_back(concretePath(route) + "/?tab=x");
  }
  // Adds empty, malformed, unknown and switched-off paths, including some below a route that are
  // not themselves routes.
  for (const char* path : {
           "",
           "?x=1",
           "/unknown",
           "app/finance",
           "/app//finance",
           "/app/unknown",
           "/app/holiday/unknown",
           "/app/finance/unknown",
           "/app/pedagogy/unknown/7",
           "/app/direction/unknown",
           "/app/administration/unknown",
           "/app/finance/payments/7/cancel",
           "/onboarding/unknown",
           "/start/x",
           "/poste/x",
           "/login/x",
           "/launch/x",
           "/import-v1",
           "/restore-cloud/x",
           "/app/reports",
           "/app/reports/educmaster",
           "/app/backup",
           "/app/direction/health",
           "/app/direction/report/x",
           "/app/administration/students/7/life",
           "/app/administration/classes/7/finance",
           "/app/administration/teachers/7/documents",
           "/app/administration/courses/7/progress",
           "/app/administration/year-transfer",
           "/app/finance/arrears/reminders",
           "/app/settings/branding",
           "/app/settings/templates",
           "/app/settings/data",
           "/app/settings/appearance",
       }) {
    paths.push_back(path);
  }
  return paths;
}

// Each post is a system role with its default grants, the custom role with one of several grant
// lists, or an empty role key.
std::vector<GuardState> statesToFollow() {
  struct Post {
    std::string role;
    std::vector<std::string> permissions;
  };
  std::vector<Post> posts;
  for (const SystemRole& role : systemRoles()) {
    posts.push_back({std::string(role.key), defaultGrants(role.key)});
  }
  posts.push_back({kCustomRole, {}});
  posts.push_back({kCustomRole, {"reports.read"}});
  posts.push_back({kCustomRole, {"holiday.read", "holiday.grades.write"}});
  posts.push_back({kCustomRole, {"holiday.payments.write", "settings.read"}});
  posts.push_back({"", {"finance.read"}});

  std::vector<GuardState> states;
  // The six low bits of flags set the six boolean fields, so all 64 combinations are paired with
  // every post. This includes inconsistent ones, such as an active post while signed out.
  for (int flags = 0; flags < (1 << 6); ++flags) {
    for (const Post& post : posts) {
      states.push_back({.signedIn = (flags & 1) != 0,
                        .hasSchools = (flags & 2) != 0,
                        .deviceLocked = (flags & 4) != 0,
                        .schoolOpen = (flags & 8) != 0,
                        .postActive = (flags & 16) != 0,
                        .roleKey = post.role,
                        .permissions = post.permissions,
                        .holidayContext = (flags & 32) != 0});
    }
  }
  return states;
}

// Every path from pathsToFollow, under every state from statesToFollow, must come to rest within
// follow's limit, which is the promise the header makes for guardRedirect.
TEST(RouteGuard, EveryNavigationComesToRest) {
  const std::vector<std::string> paths = pathsToFollow();
  for (const GuardState& state : statesToFollow()) {
    for (const std::string& path : paths) {
      const std::string trail = follow(path, state);
      EXPECT_FALSE(trail.ends_with("(no rest)")) << describe(state) << ": " << trail;
    }
  }
}

}  // namespace route_guard_test
}  // namespace vantrel
