#pragma once
// Which routes a workstation post may open, and its home route: where the route guard sends it
// when it asks for one it may not open. Pure functions of the post's role key and effective
// permissions (effective_permissions.h); callable from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The launcher every post may open; the home of a post that can open nothing better.
inline constexpr std::string_view kDepartmentsRoute = "/app/departments";

// Whether a post holding `roleKey` with `permissions` may open `path` (normalised first: query
// string, fragment and trailing slashes do not count). Denied without a valid role key; the
// Direction opens everything; every post opens /app, /app/departments and /app/status.
// Otherwise the first rule of the route table that matches decides, and a path no rule
// matches is denied. Paths the switched-off table redirects (switched_off_routes.h) are meant
// to be redirected before this is asked.
bool canOpenRoute(std::string_view roleKey, std::string_view path,
                  const std::vector<std::string>& permissions);

// Where the route guard sends a post that asked for a route it may not open. Always a route
// the post can open (canOpenRoute) and that the switched-off table leaves alone, so that the
// guard never redirects in a circle: "/app" for the Direction; for another system role its
// own home (administration /app/administration, accounting /app/finance, grades
// /app/pedagogy/grades) while it can open it; then, for every role, the first home its
// permissions grant among /app/administration, /app/finance, /app/pedagogy, /app/reports,
// /app/holiday, /app/settings, /app/pedagogy/attendance and /app/pedagogy/discipline that is
// usable; else /app/departments (also the answer without a valid role key, which the guard
// sends to the post screen before it gets here).
std::string homeRouteFor(std::string_view roleKey, const std::vector<std::string>& permissions);

}  // namespace vantrel
