#pragma once
// Where the interface may go and what its generic screens draw, for the active post: the
// route table and the guard's decisions (routing/), the action catalog with each action
// allowed or not, and the declared screen specifications and contracts (screens/).

#include <optional>
#include <string>
#include <vector>

#include "routing/route_table.h"
#include "screens/action_catalog.h"
#include "screens/screen_registry.h"
#include "screens/screen_specification.h"

namespace vantrel {

class WorkContextStore;
class WorkstationShared;

// An action of the catalog and whether the active post may take it.
struct ScreenAction {
  const ActionDefinition* action = nullptr;  // an entry of actionCatalog()
  bool allowed = false;
};

class RoutesFacade {
 public:
  RoutesFacade(WorkstationShared& workstation, WorkContextStore& workContext)
      : workstation_(workstation), workContext_(workContext) {}

  const std::vector<RouteRecord>& table() const;
  // Where a navigation to `path` is sent instead, or nothing when it goes on; changes nothing
  // (menus ask it for their entries).
  std::optional<std::string> guard(const std::string& path);
  // The router's question before a navigation: as guard(), except that opening a holiday
  // screen from a school-year context (with a school open and a post active) first moves the
  // work context to the first holiday session.
  std::optional<std::string> navigate(const std::string& path);
  bool canOpen(const std::string& path);
  // The active post's home route.
  std::string home();

  // Every action of the catalog, in catalog order.
  std::vector<ScreenAction> actions();
  // Raise UserError "Écran introuvable." (screen_not_found) for an unknown screen.
  const ScreenSpecification& specification(const std::string& screenId) const;
  const ScreenContract& contract(const std::string& screenId) const;

 private:
  WorkstationShared& workstation_;
  WorkContextStore& workContext_;
};

}  // namespace vantrel
