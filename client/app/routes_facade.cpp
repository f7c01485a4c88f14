/*
 * Answers the router and the generic screens from the workstation's current state. Each call reads
 * a fresh snapshot from the shared workstation and passes the post's role and permissions to the
 * routing and screen registries. Only navigate changes anything: it moves the work context onto a
 * holiday path before asking the guard.
 */
#include "routes_facade.h"

#include "routing/route_access.h"
#include "routing/route_guard.h"
#include "screens/declared_specifications.h"
#include "shell/work_context_store.h"
#include "support/user_error.h"
#include "workstation/workstation_shared.h"

namespace vantrel {
namespace {

// Turns the workstation snapshot into the flags the guard checks. An empty school id or post role
// counts as none, so a post is active exactly when its role key is non-empty.
GuardState guardState(const WorkstationState& state, bool holidayContext) {
  GuardState guard;
  guard.signedIn = state.webAuthenticated;
  guard.hasSchools = !state.schoolChoices.empty();
  guard.deviceLocked = state.isDeviceSchoolLocked;
  guard.schoolOpen = !state.activeSchoolId.empty();
  guard.postActive = !state.postRole.empty();
  guard.roleKey = state.postRole;
  guard.permissions = state.postPermissions;
  guard.holidayContext = holidayContext;
  return guard;
}

// Shared by specification and contract, so both refuse an unknown screen with the same message and
// code.
[[noreturn]] void refuseUnknownScreen() {
  throw UserError("Écran introuvable.", "screen_not_found");
}

}  // namespace

const std::vector<RouteRecord>& RoutesFacade::table() const {
  return routeTable();
}

std::optional<std::string> RoutesFacade::guard(const std::string& path) {
  return guardRedirect(path, guardState(workstation_.state(), workContext_.isHolidayContext()));
}

std::optional<std::string> RoutesFacade::navigate(const std::string& path) {
  const WorkstationState state = workstation_.state();
  // A school open and a post active, the same two conditions guardState reports as schoolOpen and
  // postActive; without both, a holiday path goes to the guard with the context untouched.
  const bool working = !state.activeSchoolId.empty() && !state.postRole.empty();
  if (working && isHolidayPath(path)) workContext_.enterHolidayPath();
  // The holiday flag is read after enterHolidayPath, so the guard decides on the moved context,
  // while the workstation snapshot taken above is reused.
  return guardRedirect(path, guardState(state, workContext_.isHolidayContext()));
}

bool RoutesFacade::canOpen(const std::string& path) {
  const WorkstationState state = workstation_.state();
  return canOpenRoute(state.postRole, path, state.postPermissions);
}

std::string RoutesFacade::home() {
  const WorkstationState state = workstation_.state();
  return homeRouteFor(state.postRole, state.postPermissions);
}

std::vector<ScreenAction> RoutesFacade::actions() {
  // Copied once, so every action of the catalog is judged against the same permissions.
  const std::vector<std::string> permissions = workstation_.state().postPermissions;
  std::vector<ScreenAction> actions;
  for (const ActionDefinition& action : actionCatalog()) {
    actions.push_back({&action, isActionAllowed(action.actionId, permissions)});
  }
  return actions;
}

const ScreenSpecification& RoutesFacade::specification(const std::string& screenId) const {
  // A null lookup means the id is unknown; refuseUnknownScreen throws, so the dereference below
  // only happens on a found specification.
  const ScreenSpecification* specification = findSpecification(screenId);
  if (!specification) refuseUnknownScreen();
  return *specification;
}

const ScreenContract& RoutesFacade::contract(const std::string& screenId) const {
  const ScreenContract* contract = findScreenContract(screenId);
  if (!contract) refuseUnknownScreen();
  return *contract;
}

}  // namespace vantrel
