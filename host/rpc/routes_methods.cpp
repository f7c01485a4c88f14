// routes.table, routes.guard, routes.navigate, routes.canOpen, routes.home, screens.actions,
// screens.specification, screens.contract.

#include "rpc/area_methods.h"
#include "rpc/routes_protocol.h"

namespace vantrel {

void fromJson(const Json& json, PathParams& params) {
  params.path = textParam(json, "path");
}

void fromJson(const Json& json, ScreenParams& params) {
  params.screenId = textParam(json, "screenId");
}

Json toJson(const ScreenAction& action) {
  Json json = toJson(*action.action);
  json["allowed"] = action.allowed;
  return json;
}

void addRoutesMethods(RpcBinder& binder, Application& app) {
  RoutesFacade& routes = app.routes();
  binder.add("routes.table", [&routes] { return Json{{"routes", listJson(routes.table())}}; });
  // Where a path would lead, without changing anything (menus ask this for their entries).
  binder.add<PathParams>("routes.guard", [&routes](const PathParams& params) {
    return Json{{"redirect", optionalJson(routes.guard(params.path))}};
  });
  // The router's question before a navigation.
  binder.add<PathParams>("routes.navigate", [&routes](const PathParams& params) {
    return Json{{"redirect", optionalJson(routes.navigate(params.path))}};
  });
  binder.add<PathParams>("routes.canOpen", [&routes](const PathParams& params) {
    return Json{{"allowed", routes.canOpen(params.path)}};
  });
  binder.add("routes.home", [&routes] { return Json{{"path", routes.home()}}; });
  // What the generic screens draw, declared and checked in the core.
  binder.add("screens.actions", [&routes] {
    return Json{{"actions", listJson(routes.actions())}};
  });
  binder.add<ScreenParams>("screens.specification", [&routes](const ScreenParams& params) {
    return Json{{"specification", toJson(routes.specification(params.screenId))}};
  });
  binder.add<ScreenParams>("screens.contract", [&routes](const ScreenParams& params) {
    return Json{{"contract", toJson(routes.contract(params.screenId))}};
  });
}

}  // namespace vantrel
