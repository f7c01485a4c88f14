/*
 * Decides before a navigation whether it goes on or where it is sent, applying the steps in a
 * fixed order so that the first one that applies wins. The path is normalized once and looked up
 * in the route table. The record found feeds the redirect step, the public check and the holiday
 * department lookup.
 */
#include "routing/route_guard.h"

#include "access/roles.h"
#include "routing/route_access.h"
#include "routing/route_table.h"
#include "routing/switched_off_routes.h"

namespace vantrel {
namespace {

// Screens compared against the normalized path or returned as targets. The comparisons are exact,
// so "/login/" matches kLogin only after normalization.
constexpr std::string_view kLaunch = "/launch";
constexpr std::string_view kLogin = "/login";
constexpr std::string_view kWelcome = "/welcome";
constexpr std::string_view kStart = "/start";
constexpr std::string_view kPostSelect = "/poste";

// The areas a holiday session replaces by its own screens.
constexpr std::string_view kYearOnlyAreas[] = {"/app/direction", "/app/administration",
                                               "/app/pedagogy", "/app/finance"};

// True when normalized is the route itself or lies below it. The tests expect "/app/holidays" not
// to count as below "/app/holiday".
bool atOrBelow(std::string_view route, std::string_view normalized) {
  return matchRoutePattern(route, normalized) != RouteMatch::kNone;
}

// The department whose holiday counterpart replaces `normalized`, when it lies in an area a
// holiday session replaces: the route's own department, else (a path no route matches) that
// of its area.
std::optional<std::string> yearOnlyDepartment(std::string_view normalized,
                                              const RouteRecord* route) {
  for (std::string_view area : kYearOnlyAreas) {
    if (!atOrBelow(area, normalized)) continue;
    if (route != nullptr && !route->department.empty()) return route->department;
    // The record has no department, so the area's last segment is used: "/app/finance" gives
    // "finance".
    return std::string(area.substr(area.rfind('/') + 1));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> guardRedirect(std::string_view path, const GuardState& state) {
  std::string normalized = normalizeRoutePath(path);
  // An empty path normalizes to nothing and is treated as the root, whose route redirects to
  // /launch.
  if (normalized.empty()) normalized = "/";
  const RouteRecord* route = findRoute(normalized);

  if (route != nullptr && !route->redirect.empty()) {
    // The suffix comes from the raw path, so "/app/fees?tab=open" becomes "/app/finance?tab=open".
    const size_t query = path.find_first_of("?#");
    return route->redirect + std::string(query == std::string_view::npos ? "" : path.substr(query));
  }

  if (!state.signedIn) {
    if (normalized == kLaunch || normalized == kLogin) return std::nullopt;
    return std::string(kLogin);
  }
  if (normalized == kLogin) return std::string(state.hasSchools ? kWelcome : kStart);

  if (std::optional<std::string> replacement = switchedOffReplacement(normalized)) {
    return replacement;
  }

  if (state.hasSchools && (normalized == kLaunch || normalized == kStart)) {
    return std::string(kWelcome);
  }

  // A post flag left set while no school is open, or with a role key that does not read, counts as
  // no post.
  const bool postActive = state.schoolOpen && state.postActive && isValidRoleKey(state.roleKey);
  if (state.deviceLocked &&
      (atOrBelow(kStart, normalized) || atOrBelow("/onboarding", normalized))) {
    if (postActive) return std::string(kDepartmentsRoute);
    return std::string(state.schoolOpen ? kPostSelect : kWelcome);
  }

  if (normalized == kWelcome && !state.hasSchools && !state.deviceLocked) {
    return std::string(kStart);
  }

  if (route != nullptr && route->isPublic) return std::nullopt;

  if (!state.schoolOpen) return std::string(kStart);

  // Only /app and below need a post, so "/appendix" passes here.
  if (!atOrBelow("/app", normalized)) return std::nullopt;
  if (!postActive) return std::string(kPostSelect);

  if (state.holidayContext) {
    if (const std::optional<std::string> department = yearOnlyDepartment(normalized, route)) {
      const std::optional<std::string> holiday = holidayEquivalent(*department);
      if (holiday && canOpenRoute(state.roleKey, *holiday, state.permissions)) return holiday;
      return std::string(kDepartmentsRoute);
    }
  }

  if (!canOpenRoute(state.roleKey, normalized, state.permissions)) {
    return homeRouteFor(state.roleKey, state.permissions);
  }
  return std::nullopt;
}

bool isHolidayPath(std::string_view path) {
  return atOrBelow("/app/holiday", normalizeRoutePath(path));
}

}  // namespace vantrel
