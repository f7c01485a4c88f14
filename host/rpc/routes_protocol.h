#pragma once
// The routes' and screens' methods on the wire: routes.* and screens.* (the table in
// host/README.md).

#include <string>

#include "routes_facade.h"
#include "rpc/rpc_binder.h"

namespace vantrel {

// routes.guard, routes.navigate, routes.canOpen: {path}.
struct PathParams {
  std::string path;
};
void fromJson(const Json& json, PathParams& params);

// screens.specification, screens.contract: {screenId}.
struct ScreenParams {
  std::string screenId;
};
void fromJson(const Json& json, ScreenParams& params);

// The action's definition with "allowed".
Json toJson(const ScreenAction& action);

}  // namespace vantrel
