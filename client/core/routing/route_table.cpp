/*
 * Builds a fixed table of the client's navigation routes and resolves paths against it. The table
 * holds public entry and onboarding pages, department pages under /app, and redirects from older
 * paths. findRoute normalises a path and compares it segment by segment with every route pattern,
 * where a segment starting with ':' matches any non-empty segment. Among all matches it keeps the
 * one whose fixed segments come first. routeRedirect uses that lookup to give a single redirect
 * step, holidayEquivalent maps a department to its holiday overview path, and toJson turns one
 * record into a path, name, redirect and meta object.
 */
#include "routing/route_table.h"

#include "routing/switched_off_routes.h"

namespace vantrel {
namespace {

// Flow tag given by buildRouteTable to every onboarding route, redirects included; toJson emits it
// as meta.flow.
constexpr std::string_view kCreateFlow = "create";

// Public route outside the /app shell, with a screen but no department or flow, so toJson leaves
// those two out of meta.
RouteRecord entry(std::string_view path, std::string_view name, std::string_view screenId) {
  return {.path = std::string(path),
          .name = std::string(name),
          .screenId = std::string(screenId),
          .isPublic = true};
}

// Public redirect carrying only a path and a target, so findRoute can match it and routeRedirect
// then returns the target.
RouteRecord entryRedirect(std::string_view path, std::string_view target) {
  return {.path = std::string(path), .isPublic = true, .redirect = std::string(target)};
}

// A route of the shell: `below` is its path under /app.
RouteRecord app(std::string_view below, std::string_view name, std::string_view screenId,
                std::string_view department = {}) {
  // The path is "/app/" plus `below`, so `below` must not begin with a slash. Without a department
  // argument the department stays empty, and isPublic keeps the record's default.
  return {.path = "/app/" + std::string(below),
          .name = std::string(name),
          .screenId = std::string(screenId),
          .department = std::string(department)};
}

// Unlike app, the path is taken whole, not prefixed, which lets a redirect sit on "/app" itself.
RouteRecord appRedirect(std::string_view path, std::string_view target) {
  return {.path = std::string(path), .redirect = std::string(target)};
}

// The order of entries does not decide between a fixed segment and a placeholder, because
// findRoute ranks matches. For example, "finance/fees/:id" is listed after "finance/fees/new", but
// "/app/finance/fees/new" would pick the fixed route wherever either stood. Order only settles
// matches of equal rank, where the earlier entry wins.
std::vector<RouteRecord> buildRouteTable() {
  // "/poste" is written out without a helper, so unlike the entries around it it keeps the
  // record's default isPublic and has no department.
  std::vector<RouteRecord> table = {
      entryRedirect("/", "/launch"),
      entry("/launch", "launch", "SYS-001"),
      entry("/welcome", "welcome", "SYS-002"),
      entry("/start", "start", "SYS-003"),
      entry("/login", "web-login", "AUTH-WEB-001"),
      entryRedirect("/activate", "/launch"),
      entryRedirect("/bootstrap", "/start"),
      entryRedirect("/onboarding", "/onboarding/school"),
      entry("/onboarding/school", "onboarding-school", "ONB-001"),
      // Steps of the older onboarding, kept so that their bookmarks still land somewhere.
      entryRedirect("/onboarding/organization", "/onboarding/school"),
      entryRedirect("/onboarding/fees", "/onboarding/school"),
      entryRedirect("/onboarding/grading", "/onboarding/school"),
      entryRedirect("/onboarding/posts", "/onboarding/school"),
      entryRedirect("/onboarding/review", "/onboarding/school"),
      {.path = "/poste", .name = "post-select", .screenId = "AUTH-001"},

      appRedirect("/app", "/app/departments"),
      app("departments", "departments", "GLB-001"),
      app("status", "sync-status", "GLB-003", kConfigurationDepartment),
      app("settings/account", "account-settings", "CFG-009", kConfigurationDepartment),
      app("help", "help", "GLB-004"),
      app("direction", "dashboard", "DIR-001", kDirectionDepartment),

      app("holiday", "holiday-overview", "HOL-001", kDirectionDepartment),
      app("holiday/administration", "holiday-administration-overview", "HOL-011",
          kAdministrationDepartment),
      app("holiday/classes", "holiday-classes", "HOL-002", kAdministrationDepartment),
      app("holiday/classes/:id", "holiday-class-detail", "HOL-007", kAdministrationDepartment),
      app("holiday/students", "holiday-students", "HOL-003", kAdministrationDepartment),
      app("holiday/students/:id", "holiday-student-detail", "HOL-008", kAdministrationDepartment),
      app("holiday/students/:id/results", "holiday-student-results", "HOL-010",
          kAdministrationDepartment),
      appRedirect("/app/holiday/enrollments", "/app/holiday/students"),
      app("holiday/students/:id/payments", "holiday-student-payments", "HOL-009",
          kFinanceDepartment),
      app("holiday/finance", "holiday-finance-overview", "HOL-015", kFinanceDepartment),
      app("holiday/recovery", "holiday-recovery", "HOL-019", kFinanceDepartment),
      app("holiday/expenses", "holiday-expenses", "HOL-020", kFinanceDepartment),
      app("holiday/payments", "holiday-payments", "HOL-006", kFinanceDepartment),
      app("holiday/payments/:id", "holiday-payment-detail", "HOL-016", kFinanceDepartment),
      app("holiday/accounts", "holiday-accounts", "HOL-017", kFinanceDepartment),
      app("holiday/tariffs", "holiday-tariffs", "HOL-018", kFinanceDepartment),
      app("holiday/pedagogy", "holiday-pedagogy-overview", "HOL-012", kPedagogyDepartment),
      app("holiday/subjects", "holiday-subjects", "HOL-013", kPedagogyDepartment),
      app("holiday/evaluations", "holiday-evaluations", "HOL-004", kPedagogyDepartment),
      app("holiday/results", "holiday-results-review", "HOL-014", kPedagogyDepartment),
      app("holiday/reports", "holiday-reports", "HOL-005", kPedagogyDepartment),
      // The report preview shares its screen identifier with the holiday finance overview.
      app("holiday/reports/:id/preview", "holiday-report-preview", "HOL-015", kPedagogyDepartment),

      app("administration", "administration", "ADM-001", kAdministrationDepartment),
      app("administration/students", "students", "STU-001", kAdministrationDepartment),
      app("administration/students/import", "student-import", "STU-003", kAdministrationDepartment),
      app("administration/students/new", "student-new", "STU-002", kAdministrationDepartment),
      app("administration/students/:id", "student-detail", "STU-010", kAdministrationDepartment),
      app("administration/students/:id/profile", "student-profile", "STU-011",
          kAdministrationDepartment),
      app("administration/students/:id/school", "student-school", "STU-012",
          kAdministrationDepartment),
      app("administration/students/:id/results", "student-results", "STU-013",
          kAdministrationDepartment),
      app("administration/students/:id/bulletins", "student-bulletins", "STU-014",
          kAdministrationDepartment),
      app("administration/students/:id/finance", "student-finance", "STU-016",
          kAdministrationDepartment),
      app("administration/classes", "classes", "CLA-001", kAdministrationDepartment),
      app("administration/schedule", "school-schedule", "ADM-013", kAdministrationDepartment),
      app("administration/classes/:id", "class-detail", "CLA-010", kAdministrationDepartment),
      app("administration/classes/:id/students", "class-students", "CLA-011",
          kAdministrationDepartment),
      app("administration/classes/:id/courses", "class-courses", "CLA-012",
          kAdministrationDepartment),
      app("administration/classes/:id/results", "class-results", "CLA-014",
          kAdministrationDepartment),
      app("administration/teachers", "teachers", "TEA-001", kAdministrationDepartment),
      app("administration/teachers/:id", "teacher-detail", "TEA-010", kAdministrationDepartment),
      app("administration/teachers/:id/assignments", "teacher-assignments", "TEA-011",
          kAdministrationDepartment),
      app("administration/subjects", "subjects", "SUB-001", kAdministrationDepartment),
      app("administration/subjects/:id", "subject-detail", "SUB-010", kAdministrationDepartment),
      app("administration/courses", "admin-courses", "CRS-001", kAdministrationDepartment),
      app("administration/courses/:id", "course-detail", "CRS-010", kAdministrationDepartment),
      app("administration/courses/:id/assessments", "course-assessments", "CRS-012",
          kAdministrationDepartment),
      app("administration/years", "years", "YEAR-001", kAdministrationDepartment),
      app("administration/years/:id", "year-detail", "YEAR-010", kAdministrationDepartment),

      app("pedagogy", "pedagogy", "PED-001", kPedagogyDepartment),
      app("pedagogy/grades", "grades", "GRA-002", kPedagogyDepartment),
      app("pedagogy/grades/review", "grade-review", "GRA-004", kPedagogyDepartment),
      app("pedagogy/attendance", "pedagogy-attendance", "LIF-001", kPedagogyDepartment),
      app("pedagogy/discipline", "pedagogy-discipline", "LIF-002", kPedagogyDepartment),
      app("pedagogy/results", "results", "RES-001", kPedagogyDepartment),
      app("pedagogy/synoptic", "pedagogy-synoptic", "RES-004", kPedagogyDepartment),
      app("pedagogy/results/analysis", "results-analysis", "RES-003", kPedagogyDepartment),
      app("pedagogy/results/classes/:id", "results-class", "RES-002", kPedagogyDepartment),
      app("pedagogy/bulletins", "bulletins", "BUL-001", kPedagogyDepartment),
      app("pedagogy/bulletins/history", "bulletin-history", "BUL-005", kPedagogyDepartment),
      app("pedagogy/bulletins/classes/:id", "bulletin-prepare", "BUL-002", kPedagogyDepartment),
      app("pedagogy/bulletins/classes/:id/print", "bulletin-batch", "BUL-004", kPedagogyDepartment),
      app("pedagogy/bulletins/classes/:classId/students/:id", "bulletin-preview", "BUL-003",
          kPedagogyDepartment),

      app("finance", "finance", "FIN-001", kFinanceDepartment),
      app("finance/enrollments", "finance-enrollments", "ENR-001", kFinanceDepartment),
      app("finance/payments", "payments", "PAY-001", kFinanceDepartment),
      app("finance/payments/new", "payment-new", "PAY-002", kFinanceDepartment),
      app("finance/payments/:id", "payment-detail", "PAY-003", kFinanceDepartment),
      app("finance/payments/:id/edit", "payment-edit", "PAY-004", kFinanceDepartment),
      app("finance/students", "finance-students", "ACC-001", kFinanceDepartment),
      app("finance/fees", "fees", "FEE-001", kFinanceDepartment),
      app("finance/fees/class/:classId", "class-tariff-configuration", "FEE-006",
          kFinanceDepartment),
      app("finance/fees/new", "fee-new", "FEE-004", kFinanceDepartment),
      app("finance/fees/:id", "fee-detail", "FEE-002", kFinanceDepartment),
      app("finance/fees/:id/edit", "fee-edit", "FEE-003", kFinanceDepartment),
      app("finance/arrears", "arrears", "ARR-001", kFinanceDepartment),
      app("finance/recovery", "finance-recovery", "FIN-005", kFinanceDepartment),
      app("finance/expenses", "finance-expenses", "FIN-006", kFinanceDepartment),

      app("settings", "settings", "CFG-001", kConfigurationDepartment),
      app("settings/school", "school-settings", "CFG-010", kConfigurationDepartment),
      app("settings/posts", "accounts", "CFG-020", kConfigurationDepartment),
      app("settings/access", "access-matrix", "CFG-022", kConfigurationDepartment),
      app("settings/grading", "grade-settings", "CFG-050", kConfigurationDepartment),
      app("settings/evaluations", "evaluation-settings", "CFG-051", kConfigurationDepartment),
      app("settings/about", "settings-about", "CFG-080", kConfigurationDepartment),

      // Short paths of earlier menus and links.
      appRedirect("/app/students", "/app/administration/students"),
      appRedirect("/app/classes", "/app/administration/classes"),
      appRedirect("/app/admin-courses", "/app/administration/courses"),
      appRedirect("/app/courses", "/app/administration/subjects"),
      appRedirect("/app/grades", "/app/pedagogy/grades"),
      appRedirect("/app/bulletins", "/app/pedagogy/bulletins"),
      appRedirect("/app/fees", "/app/finance"),
  };
  // Tags "/onboarding" and everything below it with the create flow after the list is built. The
  // "/onboarding/" prefix test keeps a path such as "/onboardingx" out.
  for (RouteRecord& route : table) {
    if (route.path == "/onboarding" || route.path.starts_with("/onboarding/")) {
      route.flow = kCreateFlow;
    }
  }
  return table;
}

// Cuts the next segment off the front of `rest` (which begins with "/"); false at the end.
bool nextSegment(std::string_view& rest, std::string_view& segment) {
  // An empty rest means every segment has been consumed; `segment` is left untouched.
  if (rest.empty()) return false;
  // Drops the leading slash, which the caller guarantees is there.
  rest.remove_prefix(1);
  const size_t slash = rest.find('/');
  segment = rest.substr(0, slash);
  // `rest` keeps the slash in front of the next segment, so the next call's precondition holds.
  // For example, "/app/holiday" gives "app" with rest "/holiday", then "holiday" with rest "",
  // then false. A trailing slash yields one last empty segment.
  rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  return true;
}

// Whether the normalised `path` is the route `pattern`, segment for segment. `fixed` receives,
// per segment, whether the pattern's segment is fixed rather than a placeholder: the rank of
// the match.
bool matches(std::string_view pattern, std::string_view path, std::vector<bool>& fixed) {
  fixed.clear();
  // The root matches only the root and leaves `fixed` empty. Otherwise "/" would be read as one
  // empty segment.
  if (pattern == "/" || path == "/") return pattern == path;
  std::string_view wanted;
  std::string_view given;
  while (true) {
    const bool moreWanted = nextSegment(pattern, wanted);
    const bool moreGiven = nextSegment(path, given);
    // Both sides must run out together. "/app/holiday" matches neither "/app" nor
    // "/app/holiday/classes", so prefixes never count as matches.
    if (!moreWanted || !moreGiven) return moreWanted == moreGiven;
    if (wanted.starts_with(':')) {
      // A placeholder needs text. An empty segment, as from a doubled or trailing slash, does not
      // fill it.
      if (given.empty()) return false;
      // For example, pattern "/app/holiday/classes/:id" against "/app/holiday/classes/7" yields
      // fixed = [true, true, true, false].
      fixed.push_back(false);
    } else if (wanted == given) {
      fixed.push_back(true);
    } else {
      return false;
    }
  }
}

}  // namespace

const std::vector<RouteRecord>& routeTable() {
  // The function-local static is built on first call, and its initialisation is thread-safe by the
  // language rules. Pointers that findRoute returns into it stay valid for the rest of the
  // program.
  static const std::vector<RouteRecord> table = buildRouteTable();
  return table;
}

const RouteRecord* findRoute(std::string_view path) {
  // An empty result is treated as the root, and anything not starting with '/' cannot match a
  // pattern, so the function returns nullptr.
  std::string normalized = normalizeRoutePath(path);
  if (normalized.empty()) normalized = "/";
  if (!normalized.starts_with('/')) return nullptr;
  const RouteRecord* best = nullptr;
  std::vector<bool> bestRank;
  std::vector<bool> rank;
  // Every route is tried. std::vector<bool> compares lexicographically with true above false, so
  // the match with a fixed segment at the first differing position wins. For example,
  // "/app/finance/payments/new" ranks [T,T,T,T] under "finance/payments/new" and [T,T,T,F] under
  // "finance/payments/:id". The strict '>' keeps the earlier route on equal ranks.
  for (const RouteRecord& route : routeTable()) {
    // Ranks of two matches have the same length: both have one entry per path segment.
    if (matches(route.path, normalized, rank) && (best == nullptr || rank > bestRank)) {
      best = &route;
      bestRank = rank;
    }
  }
  // nullptr when no pattern matched, for example "/onboarding/xyz", since onboarding has no
  // placeholder routes.
  return best;
}

std::optional<std::string> routeRedirect(std::string_view path) {
  // Takes only one step and does not resolve the target again. "/" gives "/launch", and "/app"
  // gives "/app/departments". A matched route without a redirect, or no match at all, gives
  // nullopt.
  const RouteRecord* route = findRoute(path);
  if (route == nullptr || route->redirect.empty()) return std::nullopt;
  return route->redirect;
}

// Each path returned is a holiday route in the table that carries the same department. For
// example, finance maps to "/app/holiday/finance", which is HOL-015 under kFinanceDepartment. Any
// other department, configuration included, has no holiday page and gives nullopt.
std::optional<std::string> holidayEquivalent(std::string_view department) {
  if (department == kDirectionDepartment) return "/app/holiday";
  if (department == kAdministrationDepartment) return "/app/holiday/administration";
  if (department == kFinanceDepartment) return "/app/holiday/finance";
  if (department == kPedagogyDepartment) return "/app/holiday/pedagogy";
  return std::nullopt;
}

// Keys for empty fields are omitted rather than written as empty strings, but "path" and
// "meta.public" are always present. For example, the "/" redirect becomes {"path": "/",
// "redirect": "/launch", "meta": {"public": true}}.
Json toJson(const RouteRecord& route) {
  Json json = {{"path", route.path}};
  if (!route.name.empty()) json["name"] = route.name;
  if (!route.redirect.empty()) json["redirect"] = route.redirect;
  Json meta = {{"public", route.isPublic}};
  if (!route.screenId.empty()) meta["screenId"] = route.screenId;
  if (!route.department.empty()) meta["department"] = route.department;
  if (!route.flow.empty()) meta["flow"] = route.flow;
  json["meta"] = std::move(meta);
  return json;
}

}  // namespace vantrel
