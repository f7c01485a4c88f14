#pragma once
// The routes this release keeps unreachable, and where the router sends them instead; with the
// two path helpers every routing rule compares paths with. The route guard applies this table
// before it checks route access, and every menu, search result and notification hides a target
// the table redirects.

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// `path` as the routing rules compare it: without its query string and fragment, and without
// trailing slashes ("/app/finance/?tab=fees#top" → "/app/finance"). A path made only of
// slashes becomes "/"; an empty one stays empty. Nothing else is rewritten.
std::string normalizeRoutePath(std::string_view path);

enum class RouteMatch {
  kNone,   // the path is neither the pattern's route nor below it
  kSame,   // the path is the pattern's route
  kBelow,  // the path lies below it ("/app/finance/payments" below "/app/finance")
};

// How a normalised `path` stands to a route `pattern` such as "/app/finance/payments/{id}/edit",
// compared segment by segment: "/app/backups" is not below "/app/backup", and each "{id}"
// segment of the pattern stands for any one non-empty segment of the path.
RouteMatch matchRoutePattern(std::string_view pattern, std::string_view path);

// Where the router sends `path` (normalised first) when it is a switched-off route or lies below
// one: the replacement route, whose "{id}" segments are taken from the path
// ("/app/administration/students/42/life/notes" → "/app/administration/students/42").
// nullopt when the path is not switched off.
std::optional<std::string> switchedOffReplacement(std::string_view path);

}  // namespace vantrel
