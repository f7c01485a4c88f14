#include "routing/route_access.h"

#include <algorithm>
#include <array>

#include "access/roles.h"
#include "routing/switched_off_routes.h"

namespace vantrel {
namespace {

constexpr std::string_view kHolidayRead = "holiday.read";

// Which paths a rule covers, besides its own.
enum class Reach {
  kAndBelow,   // the route and everything below it
  kExact,      // the route alone
  kEditBelow,  // the paths below the route whose last segment is "edit"
};

enum class Verdict { kDenied, kNeeds };

struct RouteRule {
  std::string_view route;
  Reach reach;
  Verdict verdict;
  std::array<std::string_view, 2> allOf;  // every one is needed (blank entries are unused)
  std::array<std::string_view, 5> anyOf;  // one of them is needed, when any is set
};

// The rules, in the order they are tried: the first that matches decides.
constexpr RouteRule kRouteRules[] = {
    {"/app/direction", Reach::kAndBelow, Verdict::kDenied},

    // The holiday overview is the home of a custom role with holiday.read and where
    // "Créer une session de vacances" leads: without this row the catch-all below would deny
    // it, and the guard would send such a post home to a page it cannot open.
    {"/app/holiday", Reach::kExact, Verdict::kNeeds, {kHolidayRead}},
    {"/app/holiday/classes",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.classes.write"}},
    {"/app/holiday/administration",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.enrollments.write"}},
    {"/app/holiday/students/{id}/payments",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.payments.write"}},
    {"/app/holiday/students",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.enrollments.write"}},
    {"/app/holiday/finance",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.payments.write"}},
    {"/app/holiday/recovery",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.reports.read"}},
    {"/app/holiday/expenses",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead},
     {"expenses.write", "holiday.reports.read"}},
    {"/app/holiday/accounts",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.payments.write"}},
    {"/app/holiday/tariffs",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.payments.write"}},
    {"/app/holiday/payments",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.payments.write"}},
    {"/app/holiday/enrollments",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.enrollments.write"}},
    {"/app/holiday/evaluations",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.grades.write"}},
    {"/app/holiday/pedagogy",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.grades.write"}},
    {"/app/holiday/subjects",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.grades.write"}},
    {"/app/holiday/results",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead},
     {"holiday.grades.write", "holiday.reports.read"}},
    {"/app/holiday/reports",
     Reach::kAndBelow,
     Verdict::kNeeds,
     {kHolidayRead, "holiday.reports.read"}},
    {"/app/holiday", Reach::kAndBelow, Verdict::kDenied},

    {"/app/administration",
     Reach::kExact,
     Verdict::kNeeds,
     {},
     {"students.read", "classes.read", "teachers.read", "subjects.read", "years.read"}},
    {"/app/administration/students/import", Reach::kAndBelow, Verdict::kNeeds, {"students.write"}},
    {"/app/administration/students", Reach::kAndBelow, Verdict::kNeeds, {"students.read"}},
    {"/app/administration/classes", Reach::kAndBelow, Verdict::kNeeds, {"classes.read"}},
    {"/app/administration/teachers", Reach::kAndBelow, Verdict::kNeeds, {"teachers.read"}},
    {"/app/administration/subjects", Reach::kAndBelow, Verdict::kNeeds, {"subjects.read"}},
    {"/app/administration/courses", Reach::kAndBelow, Verdict::kNeeds, {"subjects.read"}},
    {"/app/administration/years", Reach::kAndBelow, Verdict::kNeeds, {"years.read"}},
    {"/app/administration/schedule", Reach::kAndBelow, Verdict::kNeeds, {"classes.read"}},

    {"/app/pedagogy/attendance", Reach::kAndBelow, Verdict::kNeeds, {"attendance.read"}},
    {"/app/pedagogy/discipline", Reach::kAndBelow, Verdict::kNeeds, {"discipline.read"}},
    {"/app/pedagogy/grades", Reach::kAndBelow, Verdict::kNeeds, {"grades.write"}},
    {"/app/pedagogy/results", Reach::kAndBelow, Verdict::kNeeds, {"results.read"}},
    {"/app/pedagogy/synoptic", Reach::kAndBelow, Verdict::kNeeds, {"results.read"}},
    {"/app/pedagogy/bulletins", Reach::kAndBelow, Verdict::kNeeds, {"bulletins.manage"}},
    {"/app/pedagogy",
     Reach::kExact,
     Verdict::kNeeds,
     {},
     {"results.read", "grades.write", "bulletins.manage"}},

    // Creating or editing a fee also needs fees.write; reading one needs finance.read only.
    {"/app/finance/fees/new", Reach::kAndBelow, Verdict::kNeeds, {"finance.read", "fees.write"}},
    {"/app/finance/fees", Reach::kEditBelow, Verdict::kNeeds, {"finance.read", "fees.write"}},
    {"/app/finance/fees", Reach::kAndBelow, Verdict::kNeeds, {"finance.read"}},
    {"/app/finance/payments/{id}/edit",
     Reach::kExact,
     Verdict::kNeeds,
     {"finance.read", "payments.cancel"}},
    {"/app/finance/payments/{id}/cancel",
     Reach::kExact,
     Verdict::kNeeds,
     {"finance.read", "payments.cancel"}},
    {"/app/finance", Reach::kAndBelow, Verdict::kNeeds, {"finance.read"}},

    {"/app/settings/posts", Reach::kAndBelow, Verdict::kNeeds, {"posts.manage"}},
    {"/app/settings/access", Reach::kAndBelow, Verdict::kNeeds, {"posts.manage"}},
    {"/app/settings", Reach::kAndBelow, Verdict::kNeeds, {"settings.read"}},
};

// Open to every post with a role, whatever its permissions.
constexpr std::string_view kOpenToEveryPost[] = {"/app", kDepartmentsRoute, "/app/status"};

struct HomeCandidate {
  std::string_view route;
  std::array<std::string_view, 5> grantedByAnyOf;
};

// The homes a post may be given, in order of preference, with the permissions that make each
// one its home. A candidate must moreover be openable and not switched off: /app/reports is
// switched off in this release and is therefore never chosen.
constexpr HomeCandidate kHomeCandidates[] = {
    {"/app/administration",
     {"students.read", "classes.read", "teachers.read", "subjects.read", "years.read"}},
    {"/app/finance", {"finance.read"}},
    {"/app/pedagogy", {"results.read", "grades.write", "bulletins.manage"}},
    {"/app/reports", {"reports.read"}},
    {"/app/holiday", {kHolidayRead}},
    {"/app/settings", {"settings.read"}},
    {"/app/pedagogy/attendance", {"attendance.read", "discipline.read"}},
    // Student life is one home for attendance and discipline, but the attendance screen needs
    // attendance.read: a post with discipline.read alone gets the discipline screen, which is
    // the screen its permission is for, rather than the launcher.
    {"/app/pedagogy/discipline", {"discipline.read"}},
};

bool holds(const std::vector<std::string>& permissions, std::string_view key) {
  return std::find(permissions.begin(), permissions.end(), key) != permissions.end();
}

bool satisfies(const std::vector<std::string>& permissions, const RouteRule& rule) {
  for (std::string_view key : rule.allOf) {
    if (!key.empty() && !holds(permissions, key)) return false;
  }
  bool anyListed = false;
  for (std::string_view key : rule.anyOf) {
    if (key.empty()) continue;
    if (holds(permissions, key)) return true;
    anyListed = true;
  }
  return !anyListed;
}

bool covers(const RouteRule& rule, std::string_view path) {
  const RouteMatch match = matchRoutePattern(rule.route, path);
  switch (rule.reach) {
    case Reach::kAndBelow:
      return match != RouteMatch::kNone;
    case Reach::kExact:
      return match == RouteMatch::kSame;
    case Reach::kEditBelow:
      return match == RouteMatch::kBelow && path.substr(path.rfind('/') + 1) == "edit";
  }
  return false;
}

// The fixed home of a system role other than the Direction; empty for any other key.
std::string_view systemHome(std::string_view roleKey) {
  if (roleKey == kAdministrationRoleKey) return "/app/administration";
  if (roleKey == kAccountingRoleKey) return "/app/finance";
  if (roleKey == kGradesRoleKey) return "/app/pedagogy/grades";
  return {};
}

}  // namespace

bool canOpenRoute(std::string_view roleKey, std::string_view path,
                  const std::vector<std::string>& permissions) {
  if (!isValidRoleKey(roleKey)) return false;
  if (roleKey == kDirectionRoleKey) return true;
  const std::string normalized = normalizeRoutePath(path);
  for (std::string_view open : kOpenToEveryPost) {
    if (normalized == open) return true;
  }
  for (const RouteRule& rule : kRouteRules) {
    if (covers(rule, normalized)) {
      return rule.verdict == Verdict::kNeeds && satisfies(permissions, rule);
    }
  }
  return false;
}

std::string homeRouteFor(std::string_view roleKey, const std::vector<std::string>& permissions) {
  if (roleKey == kDirectionRoleKey) return "/app";
  // A home the post cannot open, or one the switched-off table redirects, would bring the
  // guard straight back here: such a home is passed over.
  const auto usable = [&](std::string_view route) {
    return canOpenRoute(roleKey, route, permissions) && !switchedOffReplacement(route);
  };
  // A school may have taken from a system role what its fixed home needs; it then gets a
  // home the way a custom role does.
  if (const std::string_view home = systemHome(roleKey); !home.empty() && usable(home)) {
    return std::string(home);
  }
  for (const HomeCandidate& candidate : kHomeCandidates) {
    const bool granted =
        std::any_of(candidate.grantedByAnyOf.begin(), candidate.grantedByAnyOf.end(),
                    [&](std::string_view key) { return !key.empty() && holds(permissions, key); });
    if (granted && usable(candidate.route)) return std::string(candidate.route);
  }
  return std::string(kDepartmentsRoute);
}

}  // namespace vantrel
