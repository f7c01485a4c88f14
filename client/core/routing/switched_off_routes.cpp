/*
 * Redirects switched-off routes. A path is normalised, split into segments and compared with each
 * row of kSwitchedOffRoutes in turn. The first row whose route equals the path, or lies above it,
 * gives the replacement, with that row's "{id}" segments filled from the path. matchRoutePattern
 * uses the same segment comparison, and every path it handles is first passed through
 * normalizeRoutePath.
 */
#include "routing/switched_off_routes.h"

#include <vector>

namespace vantrel {
namespace {

// Only a pattern segment exactly equal to this is a placeholder; "{id}x" is a fixed segment.
constexpr std::string_view kIdSegment = "{id}";

struct SwitchedOffRoute {
  std::string_view route;        // the route itself and everything below it
  std::string_view replacement;  // its "{id}" segments are filled from the path, in order
};

// Rows are tried in order and the first match wins, so a row lying below an earlier row would
// never be reached. A replacement with more "{id}" segments than its route keeps the extra ones as
// written.
constexpr SwitchedOffRoute kSwitchedOffRoutes[] = {
    {"/import-v1", "/start"},
    {"/restore-cloud", "/start"},
    {"/app/direction/health", "/app/direction"},
    {"/app/direction/activity", "/app/direction"},
    {"/app/direction/report", "/app/direction"},
    {"/app/administration/students/{id}/life", "/app/administration/students/{id}"},
    {"/app/administration/students/{id}/documents", "/app/administration/students/{id}"},
    {"/app/administration/students/{id}/history", "/app/administration/students/{id}"},
    {"/app/administration/classes/{id}/schedule", "/app/administration/classes/{id}"},
    {"/app/administration/classes/{id}/finance", "/app/administration/classes/{id}"},
    {"/app/administration/teachers/{id}/schedule", "/app/administration/teachers/{id}"},
    {"/app/administration/teachers/{id}/activity", "/app/administration/teachers/{id}"},
    {"/app/administration/teachers/{id}/documents", "/app/administration/teachers/{id}"},
    {"/app/administration/courses/{id}/progress", "/app/administration/courses/{id}"},
    {"/app/administration/year-transfer", "/app/administration/years"},
    {"/app/finance/arrears/reminders", "/app/finance/arrears"},
    {"/app/backup", "/app/settings"},
    {"/app/settings/branding", "/app/settings/school"},
    {"/app/settings/templates", "/app/settings"},
    {"/app/settings/data", "/app/settings"},
    {"/app/settings/appearance", "/app/settings"},
    {"/app/reports", "/app/administration"},
};

// "/app/x" → "", "app", "x": the leading empty segment makes a path that does not begin with
// "/" differ from every route.
std::vector<std::string_view> segmentsOf(std::string_view path) {
  std::vector<std::string_view> segments;
  for (size_t start = 0;;) {
    const size_t slash = path.find('/', start);
    // When no slash is left, slash - start wraps around but substr clamps the count, so the last
    // segment runs to the end. A trailing slash leaves an empty last segment.
    segments.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return segments;
    start = slash + 1;
  }
}

// matchRoutePattern, also collecting in `ids` the path segments that stand for the pattern's
// "{id}" segments.
RouteMatch matchCollectingIds(std::string_view pattern, std::string_view path,
                              std::vector<std::string_view>* ids) {
  const std::vector<std::string_view> wanted = segmentsOf(pattern);
  const std::vector<std::string_view> given = segmentsOf(path);
  // A shorter path can be neither the route nor below it. A longer one is compared on the
  // pattern's segments only, so "/app/backup/x" reaches the kBelow case.
  if (given.size() < wanted.size()) return RouteMatch::kNone;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i] == kIdSegment) {
      if (given[i].empty()) return RouteMatch::kNone;
      // ids may keep segments from a row that fails further on; switchedOffReplacement starts a
      // fresh vector for each row.
      if (ids != nullptr) ids->push_back(given[i]);
    } else if (wanted[i] != given[i]) {
      return RouteMatch::kNone;
    }
  }
  return given.size() == wanted.size() ? RouteMatch::kSame : RouteMatch::kBelow;
}

std::string withIds(std::string_view replacement, const std::vector<std::string_view>& ids) {
  const std::vector<std::string_view> segments = segmentsOf(replacement);
  std::string route;
  size_t next = 0;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) route += '/';
    // "/app/administration/students/{id}" with ids {"42"} splits into "", "app", …, "{id}" and is
    // rebuilt as "/app/administration/students/42"; the leading empty segment restores the first
    // slash.
    route += segments[i] == kIdSegment && next < ids.size() ? ids[next++] : segments[i];
  }
  return route;
}

}  // namespace

std::string normalizeRoutePath(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  const size_t last = path.find_last_not_of('/');
  if (last == std::string_view::npos) return path.empty() ? "" : "/";
  return std::string(path.substr(0, last + 1));
}

RouteMatch matchRoutePattern(std::string_view pattern, std::string_view path) {
  return matchCollectingIds(pattern, path, nullptr);
}

std::optional<std::string> switchedOffReplacement(std::string_view path) {
  const std::string normalized = normalizeRoutePath(path);
  for (const SwitchedOffRoute& row : kSwitchedOffRoutes) {
    std::vector<std::string_view> ids;
    if (matchCollectingIds(row.route, normalized, &ids) != RouteMatch::kNone) {
      return withIds(row.replacement, ids);
    }
  }
  return std::nullopt;
}

}  // namespace vantrel
