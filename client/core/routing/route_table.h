#pragma once
// The routes the interface knows, as data: every screen's path, name, screen identifier and
// department, which routes are reachable before a school is open, and the routes that only
// redirect. The interface builds its router from this table (toJson); the route guard
// (route_guard.h) reads it for the redirects, the public flag and the departments.
//
// Paths are full paths ("/app/administration/students/:id"). A segment beginning with ":" is a
// placeholder standing for any one non-empty segment, named as the interface's router names
// its parameter (":id", ":classId"). The switched-off routes (switched_off_routes.h) are not
// part of the table: the guard redirects them before any route is looked up.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace vantrel {

// The departments a route may declare; the shell shows that department's navigation.
inline constexpr std::string_view kDirectionDepartment = "direction";
inline constexpr std::string_view kAdministrationDepartment = "administration";
inline constexpr std::string_view kPedagogyDepartment = "pedagogy";
inline constexpr std::string_view kFinanceDepartment = "finance";
inline constexpr std::string_view kConfigurationDepartment = "configuration";

struct RouteRecord {
  std::string path;        // full path pattern, ":name" segments are placeholders
  std::string name;        // "" for a route that only redirects
  std::string screenId;    // "GLB-001"; "" for a route that only redirects
  std::string department;  // one of the k…Department values; "" when the route declares none
  bool isPublic = false;   // reachable without an open school and without a post
  std::string flow;        // "create" for the school-creation entry flow, else ""
  std::string redirect;    // the route this one sends to; "" for a screen

  bool operator==(const RouteRecord&) const = default;
};

// Every route, entry routes first, then the shell's routes under /app, in the order the
// interface declares them. Built once; the reference stays valid for the whole run and may be
// read from any thread.
const std::vector<RouteRecord>& routeTable();

// The route `path` opens: its query string, fragment and trailing slashes do not count, and
// the empty path is "/". When several patterns match, the one whose first differing segment
// is fixed wins over a placeholder ("/app/finance/payments/new" is the new-payment screen, not
// the payment whose id is "new"), as the interface's router ranks them. Null when no route
// matches, including below a route ("/app/finance/unknown") and for switched-off paths.
const RouteRecord* findRoute(std::string_view path);

// Where a route that only redirects sends `path` ("/" → "/launch", "/app/fees" → "/app/finance"),
// without the path's query string; nullopt when `path` opens no such route.
std::optional<std::string> routeRedirect(std::string_view path);

// The holiday-session counterpart of a department's area: direction /app/holiday,
// administration /app/holiday/administration, finance /app/holiday/finance, pedagogy
// /app/holiday/pedagogy; nullopt for configuration, none or an unknown department.
std::optional<std::string> holidayEquivalent(std::string_view department);

// The form the interface builds its router from, shaped as its route records:
// {path, name?, redirect?, meta: {public, screenId?, department?, flow?}}; the fields in "?"
// are left out when the route has none.
Json toJson(const RouteRecord& route);

}  // namespace vantrel
