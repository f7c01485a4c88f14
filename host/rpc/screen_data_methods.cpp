#include "rpc/screen_data_methods.h"

#include <optional>
#include <string>
#include <vector>

#include "access/effective_permissions.h"
#include "routing/route_access.h"
#include "school/school_configuration.h"
#include "school/school_context.h"
#include "screens/declared_specifications.h"
#include "screens/list_export.h"
#include "screens/list_query.h"
#include "screens/post_abilities.h"
#include "screens/settings_cards.h"
#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "support/user_error.h"
#include "sync/workspace_store.h"
#include "years/status_changes.h"
#include "years/year_list.h"
#include "years/year_statuses.h"

namespace vantrel {
namespace {

// The active post's role and effective permissions; blank without a post.
struct PostRights {
  std::string roleKey;
  std::vector<std::string> permissions;
};

PostRights postRights(Application& app) {
  const std::optional<ActivePostContext> post = app.session().activePost();
  if (!post || post->postId.empty()) return {};
  return {post->roleKey, post->permissions};
}

std::string openSchoolId(Application& app) {
  const WorkspacePtr workspace = app.workspace().workspace();
  if (!workspace) throw UserError("Aucun établissement n’est ouvert.", "no_school");
  return workspace->schoolId;
}

// The resource list that reads the data port `port`.
const ScreenSpecification& listScreenOf(const std::string& port) {
  for (const ScreenSpecification& screen : declaredSpecifications()) {
    if (screen.dataPort == port && std::holds_alternative<ResourceListLayout>(screen.layout)) {
      return screen;
    }
  }
  throw InvalidParams{"Paramètre « port » invalide."};
}

// The list `port` for the active post, refused when its screen is not one the post may open.
const ScreenSpecification& listFor(Application& app, const std::string& port) {
  const ScreenSpecification& screen = listScreenOf(port);
  const PostRights rights = postRights(app);
  if (!canOpenRoute(rights.roleKey, screen.route, rights.permissions)) {
    throw UserError("Ce poste n’a pas accès à cette liste.", "access_denied");
  }
  return screen;
}

[[noreturn]] void refuseUnservedList() {
  throw UserError("Cette liste n’est pas encore disponible.", "list_unavailable");
}

// {search?, filters?: {field: value}, page?, pageSize?}; the page size defaults to the screen's.
ListQuery listQuery(const Json& params, const ScreenSpecification& screen) {
  ListQuery query;
  query.search = textParam(params, "search", "");
  if (params.contains("filters") && !params["filters"].is_null()) {
    for (const auto& [key, value] : objectParam(params, "filters").items()) {
      if (!value.is_string()) throw InvalidParams{"Paramètre « filters » invalide."};
      query.filters[key] = value.get<std::string>();
    }
  }
  const auto given = [&](const char* name) {
    return params.contains(name) && !params[name].is_null();
  };
  query.page = given("page") ? integerParam(params, "page") : 1;
  query.pageSize = given("pageSize") ? integerParam(params, "pageSize")
                                     : std::get<ResourceListLayout>(screen.layout).pageSize;
  return query;
}

Json listPage(Application& app, const std::string& port, const ListQuery& query) {
  if (port != "years.list") refuseUnservedList();
  const YearListPage page = queryYearsList(app.workspace().readView(), openSchoolId(app), query);
  Json rows = Json::array();
  for (const SchoolYearRow& year : page.rows) rows.push_back(toJson(year));
  return Json{{"rows", std::move(rows)},         {"total", page.slice.total},
              {"page", page.slice.page},         {"pageCount", page.slice.pageCount},
              {"pageSize", page.slice.pageSize}, {"rangeText", page.slice.rangeText}};
}

std::vector<Json> exportRows(Application& app, const std::string& port, const ListQuery& query) {
  if (port != "years.list") refuseUnservedList();
  return yearsListExportRows(app.workspace().readView(), openSchoolId(app), query);
}

void addScreenMethods(RpcBinder& binder, Application& app) {
  binder.add("screens.settingsCards", [&app](const Json&) {
    const PostRights rights = postRights(app);
    Json cards = Json::array();
    for (const SettingsCard& card : settingsCards(rights.roleKey, rights.permissions)) {
      cards.push_back({{"key", card.key},
                       {"title", card.title},
                       {"description", card.description},
                       {"route", card.route},
                       {"icon", card.icon},
                       {"allowed", card.allowed}});
    }
    return Json{{"cards", std::move(cards)}};
  });
  binder.add("screens.abilities", [&app](const Json&) {
    Json abilities = Json::object();
    for (const auto& [name, granted] : postAbilities(postRights(app).permissions)) {
      abilities[std::string(name)] = granted;
    }
    return Json{{"abilities", std::move(abilities)}};
  });
}

void addListMethods(RpcBinder& binder, Application& app) {
  binder.add("lists.page", [&app](const Json& params) {
    const std::string port = textParam(params, "port");
    const ScreenSpecification& screen = listFor(app, port);
    return listPage(app, port, listQuery(params, screen));
  });
  binder.add("lists.export", [&app](const Json& params) {
    const std::string port = textParam(params, "port");
    const ScreenSpecification& screen = listFor(app, port);
    if (!hasAbility("exportLists", postRights(app).permissions)) {
      throw UserError("Ce poste ne peut pas exporter de liste.", "access_denied");
    }
    const ListQuery query = listQuery(params, screen);
    const SchoolContext context = app.workContext().schoolContext();
    const ListExportContext chosen{.schoolName = context.school.name,
                                   .yearName = context.year ? context.year->name : "",
                                   .search = query.search,
                                   .filters = query.filters};
    return Json{{"dataset", listExportDataset(screen, exportRows(app, port, query), chosen)}};
  });
}

void addWordingMethods(RpcBinder& binder, Application& app) {
  binder.add("years.statusChanges", [](const Json&) {
    Json changes = Json::array();
    for (const YearStatusChange& change : yearStatusChanges()) {
      changes.push_back({{"status", change.status},
                         {"button", change.button},
                         {"title", change.title},
                         {"message", change.message},
                         {"confirmLabel", change.confirmLabel},
                         {"busyLabel", change.busyLabel},
                         {"done", change.done},
                         {"danger", change.danger}});
    }
    Json periodStatuses = Json::array();
    for (std::string_view status : offeredPeriodStatuses()) {
      periodStatuses.push_back({{"value", status}, {"label", periodStatusLabel(status)}});
    }
    return Json{{"changes", std::move(changes)}, {"periodStatuses", std::move(periodStatuses)}};
  });
  binder.add("settings.blankSchool", [&app](const Json&) {
    return Json{{"school", blankSchoolForm(openSchoolId(app))}};
  });
  binder.add("settings.newSection", [&app](const Json& params) {
    return Json{
        {"section", newSectionDraft(openSchoolId(app), integerParam(params, "sectionCount"))}};
  });
}

}  // namespace

void addScreenDataMethods(RpcBinder& binder, Application& app) {
  addScreenMethods(binder, app);
  addListMethods(binder, app);
  addWordingMethods(binder, app);
}

}  // namespace vantrel
