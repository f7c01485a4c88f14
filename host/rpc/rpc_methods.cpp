#include "rpc/rpc_methods.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "access/permissions.h"
#include "access/post_scope.h"
#include "access/role_matrix.h"
#include "access/roles.h"
#include "posts/post_editing.h"
#include "posts/post_summary.h"
#include "routing/route_access.h"
#include "routing/route_guard.h"
#include "routing/route_table.h"
#include "rpc/school_setup_methods.h"
#include "rpc/screen_data_methods.h"
#include "school/school_context.h"
#include "screens/action_catalog.h"
#include "screens/declared_specifications.h"
#include "screens/screen_registry.h"
#include "session/account_forms.h"
#include "session/account_session.h"
#include "session/session_record.h"
#include "shell/department_figures.h"
#include "shell/global_search.h"
#include "shell/work_context_store.h"
#include "store/offline_state_store.h"
#include "support/text.h"
#include "support/user_error.h"
#include "sync/app_sync_state.h"
#include "sync/sync_status_view.h"
#include "sync/workspace_store.h"
#include "workstation/school_recovery.h"
#include "workstation/device_assignment.h"
#include "workstation/workstation_account.h"
#include "workstation/workstation_posts.h"
#include "workstation/workstation_roles.h"
#include "workstation/workstation_schools.h"
#include "workstation/workstation_shared.h"

namespace vantrel {
namespace {

Json optionalText(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

Json syncSnapshot(Application& app) {
  const AppSyncSnapshot snapshot = app.syncState().snapshot();
  Json notices = Json::array();
  for (const SyncNotice& notice : syncNotices(snapshot)) {
    notices.push_back({{"title", notice.title}, {"text", notice.text}, {"to", notice.to}});
  }
  const size_t noticeCount = notices.size();
  return Json{{"online", isConnected(snapshot)},
              {"state", syncStateName(snapshot.syncState)},
              {"label", syncLabel(snapshot)},
              {"pending", snapshot.pendingSync},
              {"conflicts", snapshot.conflicts},
              {"failures", snapshot.failures},
              {"lastSyncedAt", optionalText(snapshot.lastSyncedAt)},
              {"lastSyncError", optionalText(app.workspace().counters().lastSyncError)},
              {"notices", std::move(notices)},
              {"notificationsSummary", notificationsSummary(noticeCount)}};
}

Json appState(Application& app) {
  const WorkContextView context = app.workContext().view();
  return Json{{"workstation", toJson(app.workstation().state())},
              {"sync", syncSnapshot(app)},
              {"workContext", context.current ? toJson(*context.current) : Json(nullptr)},
              {"context", toJson(app.workContext().schoolContext())}};
}

// The school context with the figures of its year, counted within the active post's sections.
Json schoolContextWithStats(Application& app) {
  const SchoolContext context = app.workContext().schoolContext();
  Json json = toJson(context);
  const WorkspacePtr workspace = app.workspace().workspace();
  if (!workspace) return json;
  const std::vector<std::string> sections = sectionsOfActivePost(
      app.session().activePost(), workspace->records, app.session().deviceId());
  SchoolStats stats =
      computeSchoolStats(app.workspace().readView(),
                         context.year ? std::optional(context.year->id) : std::nullopt, sections);
  stats.pendingSync = workspace->pendingSync;
  json["stats"] = toJson(stats);
  json["departmentFigures"] = departmentFigures(stats, app.workstation().state().postPermissions);
  return json;
}

template <typename Item, typename Encode>
Json listOf(const std::vector<Item>& items, Encode encode) {
  Json list = Json::array();
  for (const Item& item : items) list.push_back(encode(item));
  return list;
}

Json encodePost(const PostSummary& post) {
  return toJson(post);
}

// A post card of the post choice screen.
Json encodePostChoice(const PostSummary& post) {
  Json card = toJson(post);
  card["description"] = std::string(roleDescription(post.roleKey));
  card["scopeText"] = postScopeText(post);
  return card;
}

// The service's account, without what the screens have no use for; the names as the settings
// form shows them.
Json encodeAccount(const Json& account) {
  const std::string displayName = textOrEmpty(account, "displayName");
  const AccountNames names = accountNames(textOrEmpty(account, "firstName"),
                                          textOrEmpty(account, "lastName"), displayName);
  return Json{{"firstName", names.firstName},
              {"lastName", names.lastName},
              {"email", textOrEmpty(account, "email")},
              {"displayName", displayName}};
}

// A form check that failed becomes the reply's message, before anything is sent.
void refuseWith(const std::optional<std::string>& error, const char* code) {
  if (error) throw UserError(*error, code);
}

Json encodeRole(const SchoolRole& role) {
  return Json{{"id", role.id},
              {"key", role.key},
              {"label", role.label},
              {"isSystem", role.isSystem},
              {"permissions", role.permissions}};
}

Json permissionCatalogJson() {
  Json catalog = Json::array();
  for (std::string_view key : permissionCatalog()) {
    const std::string_view domain = permissionDomain(key);
    catalog.push_back({{"key", std::string(key)},
                       {"label", permissionLabel(key)},
                       {"domain", std::string(domain)},
                       {"domainLabel", domainLabel(domain)},
                       {"reserved", isReservedPermission(key)}});
  }
  return catalog;
}

// The school choice listed under `schoolId` (a school entry's identifier), the list reloaded
// once when it is not there.
Json schoolChoice(Application& app, const std::string& schoolId) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) app.account().refreshRemoteSchools();
    for (const SchoolEntry& entry : app.workstation().state().schools) {
      if (entry.id == schoolId) return entry.choice;
    }
  }
  throw UserError("École introuvable.", "school_not_found");
}

PostForm postForm(const Json& params) {
  PostForm form;
  form.id = textParam(params, "id", "");
  form.label = textParam(params, "label");
  form.holderName = textParam(params, "holderName");
  // Absent: the stored limit stays; null: "Illimité".
  const auto limit = params.find("receiptPrintLimit");
  form.receiptPrintLimitChosen = limit != params.end();
  if (form.receiptPrintLimitChosen && !limit->is_null()) {
    const int64_t chosen = integerParam(params, "receiptPrintLimit");
    if (chosen < std::numeric_limits<int>::min() || chosen > std::numeric_limits<int>::max()) {
      throw InvalidParams{"Paramètre « receiptPrintLimit » invalide."};
    }
    form.receiptPrintLimit = static_cast<int>(chosen);
  }
  form.roleId = textParam(params, "roleId");
  form.status = textParam(params, "status", "active");
  if (params.contains("sectionIds") && !params["sectionIds"].is_null()) {
    form.sectionIds = textListParam(params, "sectionIds");
  }
  form.pin = textParam(params, "pin", "");
  form.keepCurrentPin = boolParam(params, "keepCurrentPin", false);
  return form;
}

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

void addSessionMethods(RpcBinder& binder, Application& app) {
  binder.add("app.state", [&app](const Json&) { return appState(app); });
  binder.add("session.restore", [&app](const Json&) {
    app.account().loadRemoteWeb();
    return appState(app);
  });
  binder.add("session.login", [&app](const Json& params) {
    const LoginFormFields form{.email = textParam(params, "identifier"),
                               .password = textParam(params, "password")};
    refuseWith(signInError(form), "invalid_form");
    app.account().loginWeb(form.email, form.password);
    return appState(app);
  });
  binder.add("session.register", [&app](const Json& params) {
    const LoginFormFields form{textParam(params, "firstName"), textParam(params, "lastName"),
                               textParam(params, "email"), textParam(params, "password"),
                               textParam(params, "confirmation")};
    refuseWith(registrationError(form), "invalid_form");
    app.account().registerWeb({form.firstName, form.lastName, form.email, form.password});
    return appState(app);
  });
  binder.add("session.requestPasswordReset", [&app](const Json& params) {
    const std::string email = textParam(params, "email");
    refuseWith(resetRequestError(email), "invalid_form");
    app.account().requestWebPasswordReset(email);
    return Json::object();
  });
  binder.add("session.resetPassword", [&app](const Json& params) {
    const PasswordResetFields form{textParam(params, "email"), textParam(params, "code"),
                                   textParam(params, "password"),
                                   textParam(params, "confirmation")};
    refuseWith(passwordResetError(form), "invalid_form");
    app.account().resetWebPassword(form.email, form.code, form.newPassword);
    return Json::object();
  });
  binder.add("session.logout", [&app](const Json&) {
    app.account().logoutWeb();
    return appState(app);
  });
}

void addAccountMethods(RpcBinder& binder, Application& app) {
  binder.add("account.get",
             [&app](const Json&) { return encodeAccount(app.session().getAccount()); });
  binder.add("account.update", [&app](const Json& params) {
    const AccountFormFields form{
        textParam(params, "firstName"),       textParam(params, "lastName"),
        textParam(params, "email"),           textParam(params, "currentPassword"),
        textParam(params, "newPassword", ""), textParam(params, "confirmation", "")};
    refuseWith(accountFormError(form), "invalid_form");
    const AccountChange change{form.firstName, form.lastName, trimmed(form.email),
                               form.currentPassword, form.newPassword};
    return encodeAccount(app.session().updateAccount(change));
  });
}

void addSchoolMethods(RpcBinder& binder, Application& app) {
  binder.add("schools.refresh", [&app](const Json&) {
    app.account().refreshRemoteSchools();
    return appState(app);
  });
  binder.add("schools.create", [&app](const Json& params) {
    const std::string schoolId = app.schools().createSchool(
        textParam(params, "name"), textParam(params, "city"), textParam(params, "country"));
    return Json{{"schoolId", schoolId}};
  });
  binder.add("schools.open", [&app](const Json& params) {
    app.schools().openRemoteSchool(schoolChoice(app, textParam(params, "schoolId")));
    return appState(app);
  });
  // "Récupérer depuis le service", offered when the local database is damaged.
  binder.add("schools.recover", [&app](const Json& params) {
    const Json choice = schoolChoice(app, textParam(params, "schoolId"));
    const DamagedCopy copy = recoverSchoolFromService(
        {app.session(), app.workspace(), app.offlineStates(), app.schools()}, choice);
    Json kinds = Json::array();
    for (const UnsentKindCount& kind : copy.kinds()) {
      kinds.push_back({{"kind", kind.kind}, {"count", kind.count}});
    }
    Json answer = appState(app);
    answer["recovery"] = {{"keptFile", copy.keptFile.string()},
                          {"reportFile", copy.reportFile.string()},
                          {"changesReadable", copy.changesReadable},
                          {"unsentCount", copy.unsent.size()},
                          {"kinds", std::move(kinds)}};
    return answer;
  });
}

void addPostMethods(RpcBinder& binder, Application& app) {
  binder.add("posts.choices", [&app](const Json&) {
    const std::vector<PostSummary> posts = orderForPostChoice(app.posts().refreshPostChoices());
    // Only the post whose session was locked here is preselected, and only while it is listed.
    const std::string locked = app.posts().preselectedPostId();
    const bool listed = std::any_of(posts.begin(), posts.end(),
                                    [&](const PostSummary& post) { return post.id == locked; });
    return Json{{"posts", listOf(posts, encodePostChoice)},
                {"preselectedId", listed && !locked.empty() ? Json(locked) : Json(nullptr)}};
  });
  binder.add("posts.sections", [&app](const Json&) {
    Json sections = Json::array();
    if (const WorkspacePtr workspace = app.workspace().workspace()) {
      for (const SectionChoice& section : sectionChoices(workspace->records, workspace->schoolId)) {
        sections.push_back(Json{{"id", section.id}, {"label", section.name}});
      }
    }
    return Json{{"sections", std::move(sections)}};
  });
  binder.add("posts.select", [&app](const Json& params) {
    app.posts().selectPostRole(textParam(params, "roleKey"), textParam(params, "postId"),
                               textParam(params, "pin", ""));
    return appState(app);
  });
  binder.add("posts.clear", [&app](const Json&) {
    app.posts().clearPostRole();
    return appState(app);
  });
  binder.add("posts.lock", [&app](const Json&) {
    app.posts().lockPostSession();
    return appState(app);
  });
  binder.add("posts.list", [&app](const Json& params) {
    const bool activeOnly = boolParam(params, "activeOnly", false);
    return Json{{"posts", listOf(app.posts().postSummaries(activeOnly), encodePost)}};
  });
  binder.add("posts.save", [&app](const Json& params) {
    return Json{{"postId", app.posts().savePost(postForm(params))}};
  });
  binder.add("posts.releaseDevices", [&app](const Json& params) {
    app.deviceAssignment().releasePostDeviceAssignments(textParam(params, "postId"));
    return appState(app);
  });
  binder.add("posts.releaseCurrentDevice", [&app](const Json&) {
    app.deviceAssignment().releaseCurrentDeviceAssignment();
    return appState(app);
  });
}

void addRoleMethods(RpcBinder& binder, Application& app) {
  binder.add("roles.list", [&app](const Json&) {
    return Json{{"roles", listOf(app.roles().roles(), encodeRole)}};
  });
  binder.add("roles.matrix", [&app](const Json&) {
    const auto encodeRow = [](const RolePermissionRow& row) { return toJson(row); };
    return Json{{"rows", listOf(app.roles().rolePermissionMatrix(), encodeRow)},
                {"catalog", permissionCatalogJson()}};
  });
  binder.add("roles.save", [&app](const Json& params) {
    app.roles().saveRolePermissions(textParam(params, "roleId"),
                                    textListParam(params, "permissionKeys"));
    return Json::object();
  });
  binder.add("roles.create", [&app](const Json& params) {
    return Json{{"roleId", app.roles().createCustomRole(textParam(params, "label"),
                                                        textParam(params, "templateRoleId"))}};
  });
}

void addRouteMethods(RpcBinder& binder, Application& app) {
  binder.add("routes.table", [](const Json&) {
    const auto encodeRoute = [](const auto& route) { return toJson(route); };
    return Json{{"routes", listOf(routeTable(), encodeRoute)}};
  });
  // --- screens: what the generic screens draw, declared and checked in the core
  binder.add("screens.actions", [&app](const Json&) {
    const std::vector<std::string> permissions = app.workstation().state().postPermissions;
    Json actions = Json::array();
    for (const ActionDefinition& action : actionCatalog()) {
      Json item = toJson(action);
      item["allowed"] = isActionAllowed(action.actionId, permissions);
      actions.push_back(std::move(item));
    }
    return Json{{"actions", std::move(actions)}};
  });
  binder.add("screens.specification", [](const Json& params) {
    const ScreenSpecification* specification = findSpecification(textParam(params, "screenId"));
    if (!specification) throw UserError("Écran introuvable.", "screen_not_found");
    return Json{{"specification", toJson(*specification)}};
  });
  binder.add("screens.contract", [](const Json& params) {
    const ScreenContract* contract = findScreenContract(textParam(params, "screenId"));
    if (!contract) throw UserError("Écran introuvable.", "screen_not_found");
    return Json{{"contract", toJson(*contract)}};
  });
  // Where a path would lead, without changing anything (menus ask this for their entries).
  binder.add("routes.guard", [&app](const Json& params) {
    const std::string path = textParam(params, "path");
    const GuardState state =
        guardState(app.workstation().state(), app.workContext().isHolidayContext());
    return Json{{"redirect", optionalText(guardRedirect(path, state))}};
  });
  // The router's question before a navigation: as routes.guard, except that opening a
  // holiday screen from a school-year context first moves to the first holiday session.
  binder.add("routes.navigate", [&app](const Json& params) {
    const std::string path = textParam(params, "path");
    const WorkstationState workstation = app.workstation().state();
    const bool working = !workstation.activeSchoolId.empty() && !workstation.postRole.empty();
    if (working && isHolidayPath(path)) app.workContext().enterHolidayPath();
    const GuardState state = guardState(workstation, app.workContext().isHolidayContext());
    return Json{{"redirect", optionalText(guardRedirect(path, state))}};
  });
  binder.add("routes.canOpen", [&app](const Json& params) {
    const std::string path = textParam(params, "path");
    const WorkstationState state = app.workstation().state();
    return Json{{"allowed", canOpenRoute(state.postRole, path, state.postPermissions)}};
  });
  binder.add("routes.home", [&app](const Json&) {
    const WorkstationState state = app.workstation().state();
    return Json{{"path", homeRouteFor(state.postRole, state.postPermissions)}};
  });
}

void addShellMethods(RpcBinder& binder, Application& app) {
  binder.add("school.context", [&app](const Json&) { return schoolContextWithStats(app); });
  binder.add("school.selectPeriod", [&app](const Json& params) {
    app.workContext().selectPeriod(textParam(params, "periodId"));
    return schoolContextWithStats(app);
  });
  binder.add("context.get", [&app](const Json&) { return toJson(app.workContext().view()); });
  binder.add("context.select", [&app](const Json& params) {
    return toJson(app.workContext().select(textParam(params, "kind"), textParam(params, "id")));
  });
  binder.add("search.global", [&app](const Json& params) {
    const WorkContextView context = app.workContext().view();
    const std::vector<SearchResult> results =
        globalSearch(app.workspace().readView(), context.current ? &*context.current : nullptr,
                     app.workstation().state().postPermissions, textParam(params, "query"));
    const auto encode = [](const SearchResult& result) { return toJson(result); };
    return Json{{"results", listOf(results, encode)}};
  });
}

void addSyncMethods(RpcBinder& binder, Application& app) {
  binder.add("sync.setOnline", [&app](const Json& params) {
    app.syncState().setOnline(boolParam(params, "online"));
    return syncSnapshot(app);
  });
  binder.add("sync.synchronize", [&app](const Json&) {
    return Json{{"message", app.syncState().synchronizeNow()}};
  });
  binder.add("sync.retryFailures", [&app](const Json&) {
    const SyncRetry retry = retrySyncFailures(app.workspace(), app.syncState());
    return Json{{"count", retry.count}, {"message", retry.message}};
  });
  binder.add("sync.discardFailure", [&app](const Json& params) {
    return Json{{"message", discardSyncFailure(app.workspace(), textParam(params, "mutationId"))}};
  });
  binder.add("sync.resolveConflict", [&app](const Json& params) {
    return Json{{"message", resolveSyncConflict(app.workspace(), textParam(params, "conflictId"),
                                                textParam(params, "choice"))}};
  });
  binder.add("sync.status", [&app](const Json&) {
    WorkspaceStore& store = app.workspace();
    return syncStatusView(app.syncState().snapshot(), store.conflicts(), store.failures(),
                          store.counters().lastSyncError);
  });
  binder.add("sync.cleanUpStaleConflicts", [&app](const Json&) {
    return Json{{"message", app.workspace().cleanUpStaleConflicts()}};
  });
  binder.add("sync.conflicts", [&app](const Json&) {
    const auto encode = [](const Conflict& conflict) { return toJson(conflict); };
    return Json{{"conflicts", listOf(app.workspace().conflicts(), encode)}};
  });
  binder.add("sync.failures", [&app](const Json&) {
    const auto encode = [](const Failure& failure) { return toJson(failure); };
    return Json{{"failures", listOf(app.workspace().failures(), encode)}};
  });
}

}  // namespace

void registerRpcMethods(RpcBinder& binder, Application& application) {
  addSessionMethods(binder, application);
  addAccountMethods(binder, application);
  addSchoolMethods(binder, application);
  addPostMethods(binder, application);
  addRoleMethods(binder, application);
  addRouteMethods(binder, application);
  addShellMethods(binder, application);
  addSchoolSetupMethods(binder, application);
  addScreenDataMethods(binder, application);
  addSyncMethods(binder, application);
}

}  // namespace vantrel
