#pragma once
// The route guard's decision before every navigation: whether it goes on, or where the user is
// sent instead (sign-in, choice of school, opening of a school, choice of a post, the switched-off
// routes, the holiday counterparts of the departments, and the post's home for a route it may
// not open). A pure function of the path and of what the application store knows; loading the
// store on the very first navigation is the caller's business.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct GuardState {
  bool signedIn = false;
  bool hasSchools = false;    // the account's school list is not empty
  bool deviceLocked = false;  // the device is bound to its school
  bool schoolOpen = false;
  bool postActive = false;
  std::string roleKey;                   // the active post's role
  std::vector<std::string> permissions;  // the active post's effective permissions
  bool holidayContext = false;           // the work context is a holiday session
};

// nullopt: the navigation to `path` goes on; otherwise the path to go to instead, which the
// caller navigates to and hands back here. Following the answers comes to rest within a few
// steps whatever the state: no chain of redirects runs in a circle.
//
// The steps, the first that applies deciding (paths compared without their query string,
// fragment and trailing slashes):
//  1. a route of the table that only redirects (route_table.h) goes where it redirects. This
//     comes first because the router resolves such routes before any guard sees the
//     navigation: the steps below judge the route they lead to ("/" is /launch even signed out);
//  2. signed out, every path but /launch and /login goes to /login;
//  3. /login goes to /welcome when the account has schools, else to /start;
//  4. a switched-off path goes to its replacement (switched_off_routes.h);
//  5. /launch and /start go to /welcome when the account has schools;
//  6. on a device locked to its school, /start, /onboarding and below go to /app/departments
//     with an active post, else to /poste with an open school, else to /welcome;
//  7. /welcome goes to /start when the account has no school and the device is not locked;
//  8. a public route (RouteRecord::isPublic) goes on;
//  9. without an open school, every other path goes to /start;
// 10. without an active post, /app and below go to /poste;
// 11. in a holiday session, /app/direction, /app/administration, /app/pedagogy, /app/finance
//     and below go to the holiday counterpart of the route's department (holidayEquivalent)
//     when the post may open it, else to /app/departments;
// 12. /app and below that the post may not open (canOpenRoute) go to its home (homeRouteFor).
// Any other navigation goes on, including a path outside /app that no route matches once a
// school is open.
//
// Only step 1 keeps the path's query string and fragment ("/app/fees?tab=open" →
// "/app/finance?tab=open"): it only renames a route. Every other step leads to another
// screen, for which the filters and tabs of the one asked for mean nothing.
//
// A post counts as active only inside an open school and with a valid role key (roles.h): a
// post whose role no longer reads is sent to the post screen to choose again, rather than home
// to a route it could not open either.
std::optional<std::string> guardRedirect(std::string_view path, const GuardState& state);

// True for /app/holiday and below (query, fragment and trailing slashes ignored): the screens
// of a holiday session.
bool isHolidayPath(std::string_view path);

}  // namespace vantrel
