/*
 * Serves the generic screens' data for the active post. Every call derives the post's role and
 * permissions from the account session, checks them against the route rules or the export ability,
 * then reads the open school's workspace in the work context's year. A list port must both name a
 * declared resource list and be one the read models serve. Exports reuse the list query but
 * collect every matching row, and may widen the specification's columns and filter options before
 * the dataset is built.
 */
#include "screen_data_facade.h"

#include "access/effective_permissions.h"
#include "finance/class_tariffs_list.h"
#include "posts/posts_export.h"
#include "routing/route_access.h"
#include "school/school_configuration.h"
#include "school/school_context.h"
#include "screens/declared_specifications.h"
#include "screens/list_export.h"
#include "screens/post_abilities.h"
#include "session/account_session.h"
#include "shell/work_context_store.h"
#include "support/user_error.h"
#include "sync/workspace_store.h"
#include "teaching/course_forms.h"
#include "workstation/workstation_posts.h"
#include "years/year_list.h"
#include "years/year_statuses.h"

namespace vantrel {
namespace {

// The active post's role and effective permissions; blank without a post.
struct PostRights {
  std::string roleKey;
  std::vector<std::string> permissions;
};

// No post, or a post with an empty id, gives an empty role key and permission list instead of an
// error.
PostRights postRights(const AccountSession& session) {
  const std::optional<ActivePostContext> post = session.activePost();
  if (!post || post->postId.empty()) return {};
  return {post->roleKey, post->permissions};
}

// The resource list that reads the data port `port`.
const ScreenSpecification& listScreenOf(const std::string& port) {
  // The first declared specification reading this port with a resource-list layout wins; other
  // layouts on the same port are skipped.
  for (const ScreenSpecification& screen : declaredSpecifications()) {
    if (screen.dataPort == port && std::holds_alternative<ResourceListLayout>(screen.layout)) {
      return screen;
    }
  }
  // Not a UserError: an unknown port is a fault of the request, kept apart from the access
  // refusals.
  throw InvalidListPort{port};
}

// The list of `request.port` for a post, refused when its screen is not one the post may open.
const ScreenSpecification& listFor(const PostRights& rights, const std::string& port) {
  const ScreenSpecification& screen = listScreenOf(port);
  // A list is judged by its screen's route, so reading it needs the same access as navigating to
  // it.
  if (!canOpenRoute(rights.roleKey, screen.route, rights.permissions)) {
    throw UserError("Ce poste n’a pas accès à cette liste.", "access_denied");
  }
  return screen;
}

// The declared lists a read model serves so far.
bool servesList(std::string_view port) {
  // listPage and listExport end with the years list for any port that reaches them; that is right
  // only because this check runs first, so a port added here needs its own branch there.
  return port == "years.list" || port == "classes.list" || port == "teachers.list" ||
         port == "subjects.list" || port == "courses.list" || port == "students.list";
}

// The settings' posts screen, which is no declared list: its export has a port of its own.
constexpr const char* kPostsListPort = "posts.list";
// The route whose access decides a posts export, in place of a declared screen's route.
constexpr const char* kPostsRoute = "/app/settings/posts";
// The class tariffs list ("Tarifs et échéances") is no declared list either.
constexpr const char* kTariffsListPort = "tariffs.list";
// Likewise, access to this route decides a tariffs export.
constexpr const char* kTariffsRoute = "/app/finance/fees";

void refuseExportWithout(const PostRights& rights) {
  // Exporting needs the exportLists ability on top of access to the list's route.
  if (!hasAbility("exportLists", rights.roleKey, rights.permissions)) {
    throw UserError("Ce poste ne peut pas exporter de liste.", "access_denied");
  }
}

[[noreturn]] void refuseUnservedList() {
  throw UserError("Cette liste n’est pas encore disponible.", "list_unavailable");
}

// The teacher and subject lists export the full records ("données complètes"), with columns of
// their own instead of the table's.
void withDetailedColumns(ScreenSpecification& exported, std::vector<TableColumn> columns) {
  // Replaces the table's columns outright and marks the header; std::get throws
  // std::bad_variant_access if the layout is not a ResourceListLayout.
  std::get<ResourceListLayout>(exported.layout).table.columns = std::move(columns);
  exported.header.description += " · données complètes";
}

// The options of a filter whose values are record ids, so that the export names the chosen
// record rather than its id.
void withChoices(ScreenSpecification& exported, std::string_view filterKey,
                 const std::vector<TeachingChoice>& choices) {
  // Options are appended to each filter with this key, after any it already has; no matching
  // filter leaves the specification unchanged.
  for (ScreenFilter& filter : std::get<ResourceListLayout>(exported.layout).filters) {
    if (filter.key != filterKey) continue;
    for (const TeachingChoice& choice : choices)
      filter.options.push_back({choice.label, choice.id});
  }
}

// The year's classes as the export names a chosen class.
std::vector<TeachingChoice> classChoicesAsTeaching(const ReadView& view, std::string_view schoolId,
                                                   std::string_view yearId) {
  std::vector<TeachingChoice> choices;
  // Keeps each class's id and label in the TeachingChoice shape withChoices takes.
  for (const ClassChoice& choice : classChoices(view, schoolId, yearId)) {
    choices.push_back({.id = choice.id, .label = choice.label});
  }
  return choices;
}

ListQuery listQuery(const ListRequest& request, const ScreenSpecification& screen) {
  return ListQuery{
      .search = request.search,
      .filters = request.filters,
      .page = request.page,
      .pageSize = request.pageSize.value_or(std::get<ResourceListLayout>(screen.layout).pageSize)};
}

}  // namespace

std::vector<SettingsCard> ScreenDataFacade::settingsCards() {
  const PostRights rights = postRights(session_);
  return vantrel::settingsCards(rights.roleKey, rights.permissions);
}

std::vector<std::pair<std::string_view, bool>> ScreenDataFacade::abilities() {
  const PostRights rights = postRights(session_);
  return postAbilities(rights.roleKey, rights.permissions);
}

std::string ScreenDataFacade::workYearId() const {
  const SchoolContext context = workContext_.schoolContext();
  // An empty year id is what the list queries receive when the work context has no year.
  return context.year ? context.year->id : "";
}

std::string ScreenDataFacade::openSchoolId() const {
  const WorkspacePtr workspace = workspace_.workspace();
  if (!workspace) throw UserError("Aucun établissement n’est ouvert.", "no_school");
  return workspace->schoolId;
}

ListPage ScreenDataFacade::listPage(const ListRequest& request) {
  // Access comes before servedness and the open school, so a post without access gets
  // access_denied even for an unserved list or with no school open.
  const ScreenSpecification& screen = listFor(postRights(session_), request.port);
  if (!servesList(request.port)) refuseUnservedList();
  const std::string schoolId = openSchoolId();
  const ReadView view = workspace_.readView();
  const ListQuery query = listQuery(request, screen);
  // Generic: each query returns its own type, and its rows pick the matching ListRows alternative
  // when moved into the page.
  const auto page = [](auto listed) {
    return ListPage{.rows = std::move(listed.rows), .slice = std::move(listed.slice)};
  };
  const std::string& port = request.port;
  if (port == "classes.list") return page(queryClassesList(view, schoolId, workYearId(), query));
  if (port == "teachers.list") return page(queryTeachersList(view, workYearId(), query));
  if (port == "subjects.list") return page(querySubjectsList(view, workYearId(), query));
  if (port == "courses.list") return page(queryCoursesList(view, workYearId(), query));
  if (port == "students.list") {
    return page(queryStudentsList(view, schoolId, workYearId(), query));
  }
  // Only years.list reaches here, since servesList turned away every other port.
  return page(queryYearsList(view, schoolId, query));
}

ListExportOptions ScreenDataFacade::listExportOptions(const std::string& port) {
  const PostRights rights = postRights(session_);
  // Without the ability every port gets the defaults, allowed false, even an unknown port that
  // would otherwise throw InvalidListPort below.
  if (!hasAbility("exportLists", rights.roleKey, rights.permissions)) return {};
  // The posts and tariffs ports are handled before listScreenOf, which would throw InvalidListPort
  // for them since no declared list reads them.
  if (port == kPostsListPort) {
    return {.allowed = canOpenRoute(rights.roleKey, kPostsRoute, rights.permissions)};
  }
  if (port == kTariffsListPort) {
    return {.allowed = canOpenRoute(rights.roleKey, kTariffsRoute, rights.permissions)};
  }
  const ScreenSpecification& screen = listScreenOf(port);
  // detailed stays false for every port, in line with listExport's refusal of detailed.
  return {.allowed =
              servesList(port) && canOpenRoute(rights.roleKey, screen.route, rights.permissions)};
}

Json ScreenDataFacade::listExport(const ListRequest& request, bool detailed) {
  // No list has a dataset of complete data beside its own yet.
  if (detailed) throw UserError("Cette liste n’a pas de données complètes.", "invalid_request");
  // The detailed refusal comes before any access check, so it answers invalid_request even to a
  // post without access.
  const PostRights rights = postRights(session_);
  if (request.port == kPostsListPort) {
    if (!canOpenRoute(rights.roleKey, kPostsRoute, rights.permissions)) {
      throw UserError("Ce poste n’a pas accès à cette liste.", "access_denied");
    }
    refuseExportWithout(rights);
    // Called only for its refusal: the posts come from the workstation, but the export still needs
    // an open school.
    openSchoolId();
    const SchoolContext context = workContext_.schoolContext();
    // The year name is empty when the work context has no year.
    return postsExportDataset(posts_.postSummaries(false), context.school.name,
                              context.year ? context.year->name : "");
  }
  if (request.port == kTariffsListPort) {
    if (!canOpenRoute(rights.roleKey, kTariffsRoute, rights.permissions)) {
      throw UserError("Ce poste n’a pas accès à cette liste.", "access_denied");
    }
    refuseExportWithout(rights);
    const std::string schoolId = openSchoolId();
    const SchoolContext context = workContext_.schoolContext();
    // An absent state filter is passed as an empty state.
    const auto state = request.filters.find("state");
    return classTariffsExportDataset(
        workspace_.readView(), schoolId, workYearId(),
        {.search = request.search, .state = state == request.filters.end() ? "" : state->second},
        context.school.name, context.year ? context.year->name : "");
  }
  // Declared lists keep listPage's order of checks, with the export ability tested between access
  // and servedness.
  const ScreenSpecification& screen = listFor(rights, request.port);
  refuseExportWithout(rights);
  if (!servesList(request.port)) refuseUnservedList();
  const std::string schoolId = openSchoolId();
  const ReadView view = workspace_.readView();
  const ListQuery query = listQuery(request, screen);
  const std::string& port = request.port;
  std::vector<Json> rows;
  // Some exports carry more columns than their table.
  ScreenSpecification exported = screen;
  // Classes and students swap columns without marking the header; teachers and subjects go through
  // withDetailedColumns, which appends the "données complètes" note.
  if (port == "classes.list") {
    rows = classesListExportRows(view, schoolId, workYearId(), query);
    std::get<ResourceListLayout>(exported.layout).table.columns = classesExportColumns();
  } else if (port == "teachers.list") {
    rows = teachersListExportRows(view, workYearId(), query);
    withDetailedColumns(exported, teacherExportColumns());
    // Filters holding record ids get labelled options so the dataset can name the chosen subject
    // or class.
    withChoices(exported, "subjectId", courseOptions(view).subjects);
  } else if (port == "subjects.list") {
    rows = subjectsListExportRows(view, workYearId(), query);
    withDetailedColumns(exported, subjectExportColumns());
  } else if (port == "courses.list") {
    rows = coursesListExportRows(view, workYearId(), query);
    withChoices(exported, "subjectId", courseOptions(view).subjects);
    withChoices(exported, "classId", courseClassChoices(view, workYearId()));
  } else if (port == "students.list") {
    rows = studentsListExportRows(view, schoolId, workYearId(), query);
    std::get<ResourceListLayout>(exported.layout).table.columns = studentsExportColumns();
    withChoices(exported, "classId", classChoicesAsTeaching(view, schoolId, workYearId()));
  } else {
    // Only years.list reaches here; its specification is exported unchanged.
    rows = yearsListExportRows(view, schoolId, query);
  }
  const SchoolContext context = workContext_.schoolContext();
  // The search and filters recorded in the dataset are the request's own, carried by the query.
  return listExportDataset(exported, rows,
                           {.schoolName = context.school.name,
                            .yearName = context.year ? context.year->name : "",
                            .search = query.search,
                            .filters = query.filters});
}

std::vector<YearStatusChange> ScreenDataFacade::yearStatusChanges() {
  const auto changes = vantrel::yearStatusChanges();
  // Copies the status changes into an owned vector, in their given order.
  return {changes.begin(), changes.end()};
}

std::vector<PeriodStatusOption> ScreenDataFacade::periodStatusOptions() {
  std::vector<PeriodStatusOption> options;
  for (std::string_view status : offeredPeriodStatuses()) {
    // The value keeps the offered status as given; only the label is copied into an owned string.
    options.push_back({status, std::string(periodStatusLabel(status))});
  }
  return options;
}

SchoolSettingsForm ScreenDataFacade::blankSchool() {
  // Both drafts are built for the open school and raise no_school without one.
  return schoolSettingsFormFromJson(blankSchoolForm(openSchoolId()));
}

SectionSettings ScreenDataFacade::newSection(int64_t sectionCount) {
  return sectionSettingsFromJson(newSectionDraft(openSchoolId(), sectionCount));
}

}  // namespace vantrel
