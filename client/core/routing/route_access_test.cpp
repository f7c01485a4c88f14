/*
 * Tests the route guard's building blocks: path normalisation, segment-wise pattern matching, the
 * switched-off redirect table, canOpenRoute and homeRouteFor. Table-driven cases walk the route
 * rules in order, each with the grants that just open it and near misses that must not. Separate
 * cases check that the role key is judged before the table. walkTheGuard replays the guard's
 * redirects, switched-off replacement first and home on denial. The last test uses it to prove
 * that, for system and custom roles over many grant sets and start paths, every home is openable,
 * none is switched off and every walk settles.
 */
#include "routing/route_access.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "access/permissions.h"
#include "access/roles.h"
#include "routing/switched_off_routes.h"

namespace vantrel {
namespace route_access_test {

// A post whose permissions come only from the grants given to it, used wherever a case needs a
// role that is not a system role.
const std::string kCustomRole = "custom:school-1:role-1";

// "a.read b.write" → {"a.read", "b.write"}; "*" → the whole catalog.
std::vector<std::string> grants(std::string_view text) {
  // "*" expands to every catalog key. Even that cannot open paths the table denies outright, such
  // as /app/direction or unlisted holiday paths.
  if (text == "*") return {permissionCatalog().begin(), permissionCatalog().end()};
  std::vector<std::string> keys;
  std::istringstream words{std::string(text)};
  // Splitting on whitespace means "" yields no keys: a post with no permissions at all.
  for (std::string key; words >> key;) keys.push_back(key);
  return keys;
}

// For failure messages only; an empty list prints "(nothing)" so it stands out.
std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const auto& key : keys) text += (text.empty() ? "" : " ") + key;
  return text.empty() ? "(nothing)" : text;
}

TEST(RoutePaths, NormalisationDropsQueryFragmentAndTrailingSlashes) {
  // The cases show four things. The path is cut at whichever of '?' or '#' comes first. Trailing
  // slashes are dropped after the cut, so the slash inside "?tab=fees/x" is ignored. A path of
  // slashes only keeps a single "/". A doubled slash in the middle of a path is left as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"/app/finance", "/app/finance"},
      {"/app/finance/", "/app/finance"},
      {"/app/finance///", "/app/finance"},
      {"/app/finance?tab=fees", "/app/finance"},
      {"/app/finance/?tab=fees/x", "/app/finance"},
      {"/app/finance#top", "/app/finance"},
      {"/app/finance#top?x=1", "/app/finance"},
      {"/app/finance?x=1#top", "/app/finance"},
      {"/", "/"},
      {"///", "/"},
      {"/?create=session", "/"},
      {"", ""},
      {"?x=1", ""},
      {"/app//finance", "/app//finance"},
  };
  // The raw path is streamed on failure to name the failing case.
  for (const auto& [path, normalized] : cases) {
    EXPECT_EQ(normalizeRoutePath(path), normalized) << path;
  }
}

TEST(RoutePaths, PatternsMatchWholeSegments) {
  struct Case {
    const char* pattern;
    const char* path;
    RouteMatch match;
  };
  // A prefix matches only on a segment boundary, so "/app/backups" is no match for "/app/backup".
  // A relative path never matches. "{id}" stands for one non-empty segment, so "payments//edit"
  // and "payments/edit" fail. A path holding the literal "{id}" matches the placeholder like any
  // other segment.
  const Case cases[] = {
      {"/app/backup", "/app/backup", RouteMatch::kSame},
      {"/app/backup", "/app/backup/2024", RouteMatch::kBelow},
      {"/app/backup", "/app/backups", RouteMatch::kNone},
      {"/app/backup", "/app", RouteMatch::kNone},
      {"/app/backup", "app/backup", RouteMatch::kNone},
      {"/app/finance/payments/{id}/edit", "/app/finance/payments/12/edit", RouteMatch::kSame},
      {"/app/finance/payments/{id}/edit", "/app/finance/payments/12/edit/x", RouteMatch::kBelow},
      {"/app/finance/payments/{id}/edit", "/app/finance/payments//edit", RouteMatch::kNone},
      {"/app/finance/payments/{id}/edit", "/app/finance/payments/edit", RouteMatch::kNone},
      {"/app/finance/payments/{id}/edit", "/app/finance/payments/12/cancel", RouteMatch::kNone},
      {"/app/finance/payments/{id}", "/app/finance/payments/{id}", RouteMatch::kSame},
  };
  // The pattern and path are both streamed on failure, since the same pattern appears in several
  // cases.
  for (const auto& c : cases) {
    EXPECT_EQ(matchRoutePattern(c.pattern, c.path), c.match) << c.pattern << " vs " << c.path;
  }
}

TEST(SwitchedOffRoutes, RedirectTheRouteAndEverythingBelowKeepingIds) {
  // "" for a path that is not switched off.
  const std::pair<const char*, const char*> cases[] = {
      {"/import-v1", "/start"},
      {"/import-v1/step/2?x=1", "/start"},
      {"/import-v10", ""},
      {"/restore-cloud/", "/start"},
      {"/app/direction/health", "/app/direction"},
      {"/app/direction/activity/today", "/app/direction"},
      {"/app/direction/report?year=2024", "/app/direction"},
      {"/app/direction", ""},
      {"/app/direction/reports", ""},
      {"/app/administration/students/42/life", "/app/administration/students/42"},
      {"/app/administration/students/42/life/x", "/app/administration/students/42"},
      {"/app/administration/students/42/documents/", "/app/administration/students/42"},
      {"/app/administration/students/st-9/history?page=2", "/app/administration/students/st-9"},
      {"/app/administration/students/42", ""},
      {"/app/administration/students/42/profile", ""},
      {"/app/administration/students/life", ""},
      {"/app/administration/students/42/lifetime", ""},
      {"/app/administration/classes/c-1/schedule", "/app/administration/classes/c-1"},
      {"/app/administration/classes/c-1/finance/2", "/app/administration/classes/c-1"},
      {"/app/administration/classes/c-1/courses", ""},
      {"/app/administration/teachers/t-1/schedule", "/app/administration/teachers/t-1"},
      {"/app/administration/teachers/t-1/activity", "/app/administration/teachers/t-1"},
      {"/app/administration/teachers/t-1/documents", "/app/administration/teachers/t-1"},
      {"/app/administration/teachers/t-1/assignments", ""},
      {"/app/administration/courses/k-1/progress", "/app/administration/courses/k-1"},
      {"/app/administration/courses/k-1/assessments", ""},
      {"/app/administration/year-transfer", "/app/administration/years"},
      {"/app/administration/year-transfer/review", "/app/administration/years"},
      {"/app/administration/years", ""},
      {"/app/finance/arrears/reminders", "/app/finance/arrears"},
      {"/app/finance/arrears/reminders/7", "/app/finance/arrears"},
      {"/app/finance/arrears", ""},
      {"/app/backup", "/app/settings"},
      {"/app/backup/restore#now", "/app/settings"},
      {"/app/backups", ""},
      {"/app/settings/branding", "/app/settings/school"},
      {"/app/settings/templates/3", "/app/settings"},
      {"/app/settings/data", "/app/settings"},
      {"/app/settings/appearance", "/app/settings"},
      {"/app/settings/database", ""},
      {"/app/settings", ""},
      {"/app/reports", "/app/administration"},
      {"/app/reports/educmaster", "/app/administration"},
      {"/app/reports/?from=menu", "/app/administration"},
      {"/app/report", ""},
      {"/app", ""},
      {"/", ""},
      {"", ""},
  };
  // value_or("") maps "no redirect" to the empty string used in the table. The cases show that a
  // switched-off prefix redirects itself and everything below it, and that ids in the kept part
  // survive, as in students/42/life giving students/42. The parent route itself and near-named
  // siblings such as "/import-v10" or "/app/backups" are left alone.
  for (const auto& [path, replacement] : cases) {
    EXPECT_EQ(switchedOffReplacement(path).value_or(""), replacement) << path;
  }
}

// One case per line: a custom role's grants, the path it asks for, whether it may open it.
struct RouteCase {
  // Given to canOpenRoute unnormalised, so query strings and trailing slashes are exercised as
  // well.
  const char* path;
  const char* grants;  // "*": the whole catalog
  // The expected answer of canOpenRoute for this path and grant set.
  bool allowed;
};

// Every row of the route table in its order, with the grants that just open it and the near
// misses that must not.
const RouteCase kRouteCases[] = {
    // Open to every post.
    {"/app", "", true},
    {"/app/", "", true},
    {"/app/departments", "", true},
    {"/app/departments?from=poste", "", true},
    {"/app/status", "", true},
    {"/app/status/", "", true},

    {"/app/direction", "*", false},
    {"/app/direction/overview", "*", false},

    {"/app/holiday", "holiday.read", true},
    {"/app/holiday?create=session", "holiday.read holiday.sessions.manage", true},
    {"/app/holiday", "holiday.sessions.manage holiday.classes.write", false},
    {"/app/holiday/classes", "holiday.read holiday.classes.write", true},
    {"/app/holiday/classes/7", "holiday.read holiday.classes.write", true},
    {"/app/holiday/classes", "holiday.classes.write", false},
    {"/app/holiday/classes", "holiday.read", false},
    {"/app/holiday/classesx", "*", false},
    {"/app/holiday/administration", "holiday.read holiday.enrollments.write", true},
    {"/app/holiday/administration", "holiday.read holiday.classes.write", false},
    {"/app/holiday/students/7/payments", "holiday.read holiday.payments.write", true},
    {"/app/holiday/students/7/payments/3", "holiday.read holiday.payments.write", true},
    {"/app/holiday/students/7/payments", "holiday.read holiday.enrollments.write", false},
    {"/app/holiday/students", "holiday.read holiday.enrollments.write", true},
    {"/app/holiday/students/7", "holiday.read holiday.enrollments.write", true},
    {"/app/holiday/students/7/results", "holiday.read holiday.enrollments.write", true},
    {"/app/holiday/students/7", "holiday.read holiday.payments.write", false},
    // Without a student segment this is below the students list, not a student's payments.
    {"/app/holiday/students/payments", "holiday.read holiday.payments.write", false},
    {"/app/holiday/finance", "holiday.read holiday.payments.write", true},
    {"/app/holiday/finance", "holiday.payments.write", false},
    {"/app/holiday/recovery", "holiday.read holiday.reports.read", true},
    {"/app/holiday/recovery", "holiday.read holiday.payments.write", false},
    {"/app/holiday/expenses", "holiday.read expenses.write", true},
    {"/app/holiday/expenses", "holiday.read holiday.reports.read", true},
    {"/app/holiday/expenses", "holiday.read holiday.payments.write", false},
    {"/app/holiday/expenses", "expenses.write holiday.reports.read", false},
    {"/app/holiday/accounts", "holiday.read holiday.payments.write", true},
    {"/app/holiday/tariffs", "holiday.read holiday.payments.write", true},
    {"/app/holiday/payments", "holiday.read holiday.payments.write", true},
    {"/app/holiday/payments/9", "holiday.read holiday.payments.write", true},
    {"/app/holiday/tariffs", "holiday.read holiday.classes.write", false},
    {"/app/holiday/accounts", "holiday.payments.write", false},
    {"/app/holiday/enrollments", "holiday.read holiday.enrollments.write", true},
    {"/app/holiday/enrollments", "holiday.read holiday.payments.write", false},
    {"/app/holiday/evaluations", "holiday.read holiday.grades.write", true},
    {"/app/holiday/pedagogy", "holiday.read holiday.grades.write", true},
    {"/app/holiday/subjects", "holiday.read holiday.grades.write", true},
    {"/app/holiday/subjects", "holiday.read holiday.reports.read", false},
    {"/app/holiday/results", "holiday.read holiday.grades.write", true},
    {"/app/holiday/results", "holiday.read holiday.reports.read", true},
    {"/app/holiday/results", "holiday.read holiday.enrollments.write", false},
    {"/app/holiday/reports", "holiday.read holiday.reports.read", true},
    {"/app/holiday/reports/7/preview", "holiday.read holiday.reports.read", true},
    {"/app/holiday/reports", "holiday.read holiday.grades.write", false},
    {"/app/holiday/sessions", "*", false},
    {"/app/holiday/unknown/7", "*", false},
    {"/app/holidays", "*", false},

    {"/app/administration", "students.read", true},
    {"/app/administration", "classes.read", true},
    {"/app/administration", "teachers.read", true},
    {"/app/administration", "subjects.read", true},
    {"/app/administration", "years.read", true},
    {"/app/administration/", "years.read", true},
    {"/app/administration", "students.write courses.write years.write", false},
    {"/app/administration/unknown",
     "students.read classes.read teachers.read subjects.read years.read", false},
    {"/app/administration/students/import", "students.write", true},
    {"/app/administration/students/import", "students.read", false},
    {"/app/administration/students", "students.read", true},
    {"/app/administration/students/42/profile", "students.read", true},
    {"/app/administration/students/new", "students.read", true},
    {"/app/administration/students", "students.write", false},
    {"/app/administration/classes", "classes.read", true},
    {"/app/administration/classes/7/courses", "classes.read", true},
    {"/app/administration/classes", "students.read classes.write", false},
    {"/app/administration/teachers", "teachers.read", true},
    {"/app/administration/teachers/3/assignments", "teachers.read", true},
    {"/app/administration/teachers", "teachers.write", false},
    {"/app/administration/subjects", "subjects.read", true},
    {"/app/administration/subjects/3", "subjects.read", true},
    {"/app/administration/courses", "subjects.read", true},
    {"/app/administration/courses/3/assessments", "subjects.read", true},
    {"/app/administration/courses", "courses.write subjects.write", false},
    {"/app/administration/years", "years.read", true},
    {"/app/administration/years/1", "years.read", true},
    {"/app/administration/years", "years.write", false},
    {"/app/administration/schedule", "classes.read", true},
    {"/app/administration/schedule", "students.read teachers.read", false},

    {"/app/pedagogy/attendance", "attendance.read", true},
    {"/app/pedagogy/attendance", "attendance.write discipline.read", false},
    {"/app/pedagogy/discipline", "discipline.read", true},
    {"/app/pedagogy/discipline", "discipline.write attendance.read", false},
    {"/app/pedagogy/grades", "grades.write", true},
    {"/app/pedagogy/grades/review", "grades.write", true},
    {"/app/pedagogy/grades", "grades.review results.read bulletins.manage", false},
    {"/app/pedagogy/results", "results.read", true},
    {"/app/pedagogy/results/classes/4", "results.read", true},
    {"/app/pedagogy/synoptic", "results.read", true},
    {"/app/pedagogy/results", "grades.write bulletins.manage", false},
    {"/app/pedagogy/synoptic", "grades.write", false},
    {"/app/pedagogy/bulletins", "bulletins.manage", true},
    {"/app/pedagogy/bulletins/classes/4/students/9", "bulletins.manage", true},
    {"/app/pedagogy/bulletins", "results.read grades.write", false},
    {"/app/pedagogy", "results.read", true},
    {"/app/pedagogy", "grades.write", true},
    {"/app/pedagogy", "bulletins.manage", true},
    {"/app/pedagogy", "attendance.read discipline.read grades.review", false},
    {"/app/pedagogy/unknown", "*", false},

    {"/app/finance/fees", "finance.read", true},
    {"/app/finance/fees/abc", "finance.read", true},
    {"/app/finance/fees/class/4", "finance.read", true},
    {"/app/finance/fees/abc/editor", "finance.read", true},
    {"/app/finance/fees", "fees.write", false},
    {"/app/finance/fees/abc/edit", "finance.read", false},
    {"/app/finance/fees/abc/edit/", "finance.read", false},
    {"/app/finance/fees/abc/edit?step=2", "finance.read", false},
    {"/app/finance/fees/abc/edit", "fees.write", false},
    {"/app/finance/fees/abc/edit", "finance.read fees.write", true},
    {"/app/finance/fees/edit", "finance.read", false},
    {"/app/finance/fees/new", "finance.read", false},
    {"/app/finance/fees/new?classId=4", "finance.read", false},
    {"/app/finance/fees/new", "fees.write", false},
    {"/app/finance/fees/new", "finance.read fees.write", true},
    {"/app/finance/payments/12/edit", "finance.read payments.write", false},
    {"/app/finance/payments/12/edit", "payments.cancel", false},
    {"/app/finance/payments/12/edit", "finance.read payments.cancel", true},
    {"/app/finance/payments/12/cancel", "finance.read payments.write", false},
    {"/app/finance/payments/12/cancel", "finance.read payments.cancel", true},
    // Only those two paths: anything else under payments is the finance rule's.
    {"/app/finance/payments/12/edit/x", "finance.read", true},
    {"/app/finance/payments/edit", "finance.read", true},
    {"/app/finance/payments/12", "finance.read", true},
    {"/app/finance/payments/new", "finance.read", true},
    {"/app/finance", "finance.read", true},
    {"/app/finance/arrears", "finance.read", true},
    {"/app/finance/expenses", "finance.read", true},
    {"/app/finance", "payments.write cash.manage reports.read expenses.write", false},
    {"/app/financial", "finance.read", false},

    {"/app/settings/posts", "posts.manage", true},
    {"/app/settings/access", "posts.manage", true},
    {"/app/settings/posts", "settings.read settings.write", false},
    {"/app/settings/access", "settings.read settings.write", false},
    {"/app/settings", "settings.read", true},
    {"/app/settings/school", "settings.read", true},
    {"/app/settings/account", "settings.read", true},
    {"/app/settings", "settings.write posts.manage", false},

    // Anything else.
    {"/app/help", "*", false},
    {"/app/reports", "*", false},
    {"/app/students", "*", false},
    {"/app/unknown", "*", false},
    {"/welcome", "*", false},
    {"/", "*", false},
};

// Each case is checked for the custom role and for the accounting system role, so the table must
// decide alike for both; the Direction is left out because it opens every path.
TEST(RouteAccess, TheFirstMatchingRuleDecidesForEveryRoleButTheDirection) {
  for (const auto& c : kRouteCases) {
    // grants is parsed anew for each call; "*" gives the whole catalog.
    EXPECT_EQ(canOpenRoute(kCustomRole, c.path, grants(c.grants)), c.allowed)
        << c.path << " with " << c.grants;
    // The system roles other than the Direction go through the same table.
    EXPECT_EQ(canOpenRoute(kAccountingRoleKey, c.path, grants(c.grants)), c.allowed)
        << c.path << " with " << c.grants << " (accounting)";
  }
}

TEST(RouteAccess, TheRoleDecidesBeforeTheTable) {
  struct Case {
    std::string_view role;
    const char* path;
    const char* grants;
    bool allowed;
  };
  // An empty key is denied even /app with every permission. "teacher" and the capitalised
  // "Direction" are not valid keys and are denied too. "custom:" is expected to pass as a valid
  // key, so it opens /app/status with no grants. The Direction opens paths the table would deny to
  // anyone else, with no grants at all.
  const Case cases[] = {
      {kDirectionRoleKey, "/app/direction", "", true},
      {kDirectionRoleKey, "/app/holiday/unknown", "", true},
      {kDirectionRoleKey, "/app/settings/posts", "", true},
      {kDirectionRoleKey, "/app/finance/payments/12/cancel", "", true},
      {"", "/app", "*", false},
      {"", "/app/departments", "*", false},
      {"", "/app/finance", "*", false},
      // A key no post can hold is no role at all.
      {"teacher", "/app/departments", "*", false},
      {"Direction", "/app/direction", "*", false},
      {"custom:", "/app/status", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canOpenRoute(c.role, c.path, grants(c.grants)), c.allowed)
        << "[" << c.role << "] " << c.path << " with " << c.grants;
  }
}

// Holiday paths that match no specific holiday row fall to the holiday catch-all denial, so even
// the whole catalog opens them for no role but the Direction.
TEST(RouteAccess, AnUnlistedHolidayPathIsOpenToTheDirectionAlone) {
  const std::string roles[] = {"direction", "administration", "accounting", "grades", kCustomRole};
  for (const auto& role : roles) {
    // One path sits directly under /app/holiday and one lies several segments below an unknown
    // segment; both must reach the catch-all.
    for (const char* path : {"/app/holiday/sessions", "/app/holiday/unknown/7/x"}) {
      EXPECT_EQ(canOpenRoute(role, path, grants("*")), role == kDirectionRoleKey)
          << role << " " << path;
    }
  }
}

TEST(RouteAccess, HomeRoutes) {
  struct Case {
    std::string role;
    std::vector<std::string> grants;
    const char* home;
  };
  const std::string custom = kCustomRole;
  // Grades with results.read cannot open its fixed home /app/pedagogy/grades, which needs
  // grades.write, so the candidate list gives /app/pedagogy. Accounting with reports.read and
  // exports.run can open neither /app/finance nor the switched-off /app/reports, so it gets the
  // launcher. Custom roles follow candidate order: settings.read with attendance.read gives
  // /app/settings, because settings comes first, and bulletins.manage with holiday.read gives
  // /app/pedagogy.
  const Case cases[] = {
      {"direction", {}, "/app"},
      {"direction", defaultGrants("direction"), "/app"},
      {"administration", defaultGrants("administration"), "/app/administration"},
      {"accounting", defaultGrants("accounting"), "/app/finance"},
      {"accounting", builtInPermissions("accounting"), "/app/finance"},
      {"grades", defaultGrants("grades"), "/app/pedagogy/grades"},
      // A system role its school took the fixed home from gets one as a custom role would.
      {"administration", grants("finance.read settings.read"), "/app/finance"},
      {"grades", grants("results.read"), "/app/pedagogy"},
      {"grades", grants("holiday.read holiday.grades.write"), "/app/holiday"},
      {"accounting", grants("reports.read exports.run"), "/app/departments"},
      {"accounting", {}, "/app/departments"},
      // Custom roles: the first granted home, in order.
      {custom, {}, "/app/departments"},
      {custom, grants("years.read"), "/app/administration"},
      {custom, grants("settings.read finance.read students.read"), "/app/administration"},
      {custom, grants("settings.read finance.read"), "/app/finance"},
      {custom, grants("bulletins.manage holiday.read"), "/app/pedagogy"},
      {custom, grants("holiday.read settings.read"), "/app/holiday"},
      {custom, grants("settings.read attendance.read"), "/app/settings"},
      {custom, grants("attendance.read discipline.read"), "/app/pedagogy/attendance"},
      {custom, grants("attendance.read"), "/app/pedagogy/attendance"},
      // The attendance screen needs attendance.read; discipline.read opens its own screen.
      {custom, grants("discipline.read"), "/app/pedagogy/discipline"},
      // /app/reports is switched off: the next granted home, else the launcher.
      {custom, grants("reports.read"), "/app/departments"},
      {custom, grants("reports.read holiday.read"), "/app/holiday"},
      {custom, grants("reports.read settings.read"), "/app/settings"},
      // Permissions that open routes but grant no home.
      {custom, grants("holiday.classes.write holiday.payments.write"), "/app/departments"},
      {custom, grants("posts.manage payments.write fees.write"), "/app/departments"},
      {"", grants("*"), "/app/departments"},
  };
  // joined names the grant set in the message, since several cases share a role.
  for (const auto& c : cases) {
    EXPECT_EQ(homeRouteFor(c.role, c.grants), c.home) << c.role << " with " << joined(c.grants);
  }
}

// Every path the router knows under /app (ids filled in), the short redirects, the switched-off
// routes and a few paths no route has.
const char* const kWalkStarts[] = {
    "/app",
    "/app/departments",
    "/app/status",
    "/app/settings/account",
    "/app/help",
    "/app/direction",
    "/app/holiday",
    "/app/holiday?create=session",
    "/app/holiday/administration",
    "/app/holiday/classes",
    "/app/holiday/classes/7",
    "/app/holiday/students",
    "/app/holiday/students/7",
    "/app/holiday/students/7/results",
    "/app/holiday/enrollments",
    "/app/holiday/students/7/payments",
    "/app/holiday/finance",
    "/app/holiday/recovery",
    "/app/holiday/expenses",
    "/app/holiday/payments",
    "/app/holiday/payments/7",
    "/app/holiday/accounts",
    "/app/holiday/tariffs",
    "/app/holiday/pedagogy",
    "/app/holiday/subjects",
    "/app/holiday/evaluations",
    "/app/holiday/results",
    "/app/holiday/reports",
    "/app/holiday/reports/7/preview",
    "/app/administration",
    "/app/administration/students",
    "/app/administration/students/import",
    "/app/administration/students/new",
    "/app/administration/students/7",
    "/app/administration/students/7/profile",
    "/app/administration/students/7/school",
    "/app/administration/students/7/results",
    "/app/administration/students/7/bulletins",
    "/app/administration/students/7/finance",
    "/app/administration/classes",
    "/app/administration/schedule",
    "/app/administration/classes/7",
    "/app/administration/classes/7/students",
    "/app/administration/classes/7/courses",
    "/app/administration/classes/7/results",
    "/app/administration/teachers",
    "/app/administration/teachers/7",
    "/app/administration/teachers/7/assignments",
    "/app/administration/subjects",
    "/app/administration/subjects/7",
    "/app/administration/courses",
    "/app/administration/courses/7",
    "/app/administration/courses/7/assessments",
    "/app/administration/years",
    "/app/administration/years/7",
    "/app/pedagogy",
    "/app/pedagogy/grades",
    "/app/pedagogy/grades/review",
    "/app/pedagogy/attendance",
    "/app/pedagogy/discipline",
    "/app/pedagogy/results",
    "/app/pedagogy/synoptic",
    "/app/pedagogy/results/analysis",
    "/app/pedagogy/results/classes/7",
    "/app/pedagogy/bulletins",
    "/app/pedagogy/bulletins/history",
    "/app/pedagogy/bulletins/classes/7",
    "/app/pedagogy/bulletins/classes/7/print",
    "/app/pedagogy/bulletins/classes/7/students/8",
    "/app/finance",
    "/app/finance/enrollments",
    "/app/finance/payments",
    "/app/finance/payments/new",
    "/app/finance/payments/7",
    "/app/finance/payments/7/edit",
    "/app/finance/payments/7/cancel",
    "/app/finance/students",
    "/app/finance/fees",
    "/app/finance/fees/class/7",
    "/app/finance/fees/new",
    "/app/finance/fees/7",
    "/app/finance/fees/7/edit",
    "/app/finance/arrears",
    "/app/finance/recovery",
    "/app/finance/expenses",
    "/app/settings",
    "/app/settings/school",
    "/app/settings/posts",
    "/app/settings/access",
    "/app/settings/grading",
    "/app/settings/evaluations",
    "/app/settings/about",
    // Short redirects.
    "/app/students",
    "/app/classes",
    "/app/admin-courses",
    "/app/courses",
    "/app/grades",
    "/app/bulletins",
    "/app/fees",
    // Switched off.
    "/app/reports",
    "/app/reports/educmaster",
    "/app/backup",
    "/app/direction/health",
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
    // No route.
    "/app/unknown",
    "/app/holiday/unknown",
    "/app/pedagogy/unknown/7",
};

// A role key with the grants the guard would judge for a signed-in post.
struct Post {
  std::string role;
  std::vector<std::string> grants;
};

// Covers every system role twice, with its default grants and with its built-in permissions, then
// every grant set for the custom role and again for each system role.
std::vector<Post> postsToWalk() {
  std::vector<Post> posts;
  for (const SystemRole& role : systemRoles()) {
    posts.push_back({std::string(role.key), defaultGrants(role.key)});
    posts.push_back({std::string(role.key), builtInPermissions(role.key)});
  }
  // The sets include no permission, the whole catalog, sets that only grant the switched-off
  // /app/reports home, and sets that open routes but grant no home.
  std::vector<std::vector<std::string>> grantSets = {
      {},
      grants("reports.read"),
      grants("reports.read exports.run receipts.download"),
      grants("discipline.read discipline.write"),
      grants("attendance.write discipline.write grades.review"),
      grants("holiday.classes.write holiday.enrollments.write holiday.payments.write"),
      grants("holiday.read holiday.payments.write"),
      grants("posts.manage payments.cancel"),
      grants("students.write fees.write payments.write"),
      grants("settings.write backup.manage data.maintain"),
      grants("reports.read settings.read"),
      grants("*"),
  };
  // Adds one set per catalog key, so each permission alone is walked for every role.
  for (std::string_view key : permissionCatalog()) grantSets.push_back({std::string(key)});
  // Each set for a custom role, and for every system role whose school changed its grants.
  for (const auto& set : grantSets) {
    posts.push_back({kCustomRole, set});
    for (const SystemRole& role : systemRoles()) posts.push_back({std::string(role.key), set});
  }
  return posts;
}

// Follows the route guard from `start`: switched-off routes are redirected, a route the post
// may not open sends it home. Returns the trail, ending with "ok" when it settles on a route
// the post can open (or leaves /app, where the post's grants no longer decide) within a few
// steps, else with "loop".
std::string walkTheGuard(const Post& post, const std::string& start) {
  std::string trail = start;
  std::string at = start;
  // The bound turns any redirect cycle into a "loop" trail instead of an endless loop; every
  // expected trail in GuardWalks settles within two steps.
  for (int step = 0; step < 4; ++step) {
    // A switched-off path is replaced first in the same step, so canOpenRoute only ever judges the
    // replacement, as it expects.
    if (std::optional<std::string> replacement = switchedOffReplacement(at)) {
      at = *replacement;
      trail += " → " + at;
    }
    // Paths outside /app, such as "/start" from the switched-off table, are not decided by the
    // post's grants and count as settled.
    if (matchRoutePattern("/app", normalizeRoutePath(at)) == RouteMatch::kNone) {
      return trail + " ok";
    }
    if (canOpenRoute(post.role, at, post.grants)) return trail + " ok";
    // On denial the walk moves to the post's home; a home that was denied or switched off would
    // repeat this every step and end in "loop".
    at = homeRouteFor(post.role, post.grants);
    trail += " → " + at;
  }
  return trail + " loop";
}

TEST(RouteAccess, GuardWalks) {
  struct Case {
    Post post;
    const char* start;
    const char* trail;
  };
  // The cases cover four outcomes. Accounting with finance.read and payments.write is denied
  // /app/administration after the switched-off redirect and reaches its fixed home /app/finance. A
  // custom post with reports.read has no usable home, because /app/reports is switched off, so it
  // lands on the launcher. A custom post with discipline.read is denied the pedagogy overview and
  // sent to the discipline screen. A custom post with finance.read alone hits the fee edit rule,
  // which also needs fees.write, and goes home to /app/finance.
  const Case cases[] = {
      {{"administration", defaultGrants("administration")},
       "/app/reports/educmaster",
       "/app/reports/educmaster → /app/administration ok"},
      // classes.read opens the administration overview.
      {{"accounting", defaultGrants("accounting")},
       "/app/reports/educmaster",
       "/app/reports/educmaster → /app/administration ok"},
      {{"accounting", grants("finance.read payments.write")},
       "/app/reports/educmaster",
       "/app/reports/educmaster → /app/administration → /app/finance ok"},
      {{"grades", defaultGrants("grades")},
       "/app/direction/health",
       "/app/direction/health → /app/direction → /app/pedagogy/grades ok"},
      {{kCustomRole, grants("reports.read")},
       "/app/reports",
       "/app/reports → /app/administration → /app/departments ok"},
      {{kCustomRole, grants("holiday.read")},
       "/app/holiday/unknown",
       "/app/holiday/unknown → /app/holiday ok"},
      {{kCustomRole, grants("discipline.read")},
       "/app/pedagogy",
       "/app/pedagogy → /app/pedagogy/discipline ok"},
      {{kCustomRole, grants("finance.read")},
       "/app/finance/fees/7/edit",
       "/app/finance/fees/7/edit → /app/finance ok"},
  };
  // Only the role is streamed on failure; the expected and actual trails show the rest.
  for (const auto& c : cases) EXPECT_EQ(walkTheGuard(c.post, c.start), c.trail) << c.post.role;
}

TEST(RouteAccess, TheGuardNeverRedirectsInACircle) {
  for (const Post& post : postsToWalk()) {
    // A home the post cannot open would send the guard straight back to homeRouteFor.
    const std::string home = homeRouteFor(post.role, post.grants);
    EXPECT_TRUE(canOpenRoute(post.role, home, post.grants))
        << post.role << " with " << joined(post.grants) << ": home " << home;
    // A switched-off home would be redirected away again, so no home may have a replacement.
    EXPECT_FALSE(switchedOffReplacement(home).has_value())
        << post.role << " with " << joined(post.grants) << ": home " << home;
    // Copies each C string into a std::string for walkTheGuard's parameter.
    for (const std::string start : kWalkStarts) {
      const std::string trail = walkTheGuard(post, start);
      // Every walk must settle; a "loop" trail means the guard would redirect in a circle for this
      // post and start.
      EXPECT_TRUE(trail.ends_with(" ok"))
          << post.role << " with " << joined(post.grants) << ": " << trail;
    }
  }
}

}  // namespace route_access_test
}  // namespace vantrel
