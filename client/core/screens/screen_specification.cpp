/*
 * Checks screen specifications and turns them into JSON. specificationProblems first runs the
 * checks every specification shares: the data port must be registered, the six screen states must
 * all be listed, and every action the layout names must be in the catalog. It then runs the checks
 * of the layout alternative actually held (resource list, record tabs or workflow). The defineX
 * functions pass a specification through those checks and throw a UserError listing all its
 * problems. toJson writes the common fields and then merges in the fields of the layout, using
 * wireName for every enumeration.
 */
#include "screens/screen_specification.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "screens/action_catalog.h"
#include "screens/data_ports.h"
#include "support/text.h"
#include "support/user_error.h"

namespace vantrel {
namespace {

// The states every specification must declare. A missing one is reported in this order, and
// screenStates hands out this same array.
constexpr std::array<std::string_view, 6> kScreenStates = {
    "loading", "ready", "empty", "error", "offline", "access-denied",
};

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Each value that occurs more than once, listed once, in the order its repeats appear.
std::vector<std::string> repeated(const std::vector<std::string>& values) {
  // Example: {"a","b","a","a","b"} puts a and b into seen, then adds a at the third value and b at
  // the fifth, giving {"a","b"}; the fourth value is skipped because a is already a repeat.
  std::vector<std::string> seen;
  std::vector<std::string> repeats;
  for (const auto& value : values) {
    if (!contains(seen, value)) {
      seen.push_back(value);
    } else if (!contains(repeats, value)) {
      repeats.push_back(value);
    }
  }
  return repeats;
}

// Copies one string member of every item, chosen by a pointer to member such as &TableColumn::key,
// so repeated can check any field of any list.
template <typename Item, typename Field>
std::vector<std::string> fieldOf(const std::vector<Item>& items, Field field) {
  std::vector<std::string> values;
  for (const Item& item : items) values.push_back(item.*field);
  return values;
}

// An absent optional action adds nothing, so only the actions a layout actually sets are checked
// against the catalog.
void addIfPresent(std::vector<std::string>& ids, const std::optional<std::string>& id) {
  if (id) ids.push_back(*id);
}

void addAll(std::vector<std::string>& ids, const std::vector<std::string>& more) {
  ids.insert(ids.end(), more.begin(), more.end());
}

// The action identifiers a declaration refers to, in the order the checks report them.
std::vector<std::string> referencedActions(const ScreenSpecification& specification) {
  std::vector<std::string> ids;
  // The order of these calls fixes the order of the "Actions inconnues" message: secondary, then
  // primary, then the bulk or item lists, then the row actions view, edit and more.
  if (const auto* list = std::get_if<ResourceListLayout>(&specification.layout)) {
    addIfPresent(ids, list->actions.secondary);
    addIfPresent(ids, list->actions.primary);
    addAll(ids, list->actions.bulk);
    addIfPresent(ids, list->actions.row.view);
    addIfPresent(ids, list->actions.row.edit);
    addIfPresent(ids, list->actions.row.more);
  } else if (const auto* record = std::get_if<RecordTabsLayout>(&specification.layout)) {
    // A record has no page-level actions, only the actions of its tabs, gathered in tab order.
    for (const RecordTab& tab : record->tabs) addAll(ids, tab.actions);
  } else if (const auto* workflow = std::get_if<WorkflowLayout>(&specification.layout)) {
    addIfPresent(ids, workflow->actions.secondary);
    addIfPresent(ids, workflow->actions.primary);
    addAll(ids, workflow->actions.item);
  } else if (const auto* dashboard = std::get_if<DashboardLayout>(&specification.layout)) {
    addIfPresent(ids, dashboard->actions.secondary);
    addIfPresent(ids, dashboard->actions.primary);
  }
  return ids;
}

void checkResourceList(const ResourceListLayout& list, std::vector<std::string>& problems) {
  // Each column key must be unique; a key repeated three times is still named only once in the
  // message.
  const auto repeatedKeys = repeated(fieldOf(list.table.columns, &TableColumn::key));
  if (!repeatedKeys.empty()) {
    problems.push_back("Colonnes dupliquées: " + joinedWith(repeatedKeys, ", "));
  }
  for (const TableColumn& column : list.table.columns) {
    // Money and number columns must be right-aligned. Other cell kinds may use either alignment
    // and are not checked.
    const bool figure = column.cell == CellKind::kMoney || column.cell == CellKind::kNumber;
    if (figure && column.align != CellAlign::kRight) {
      problems.push_back("La colonne " + column.key + " doit être alignée à droite");
    }
  }
  // The placeholder is tested after trimming, so a placeholder of blanks is reported as well as an
  // empty one.
  if (trimmed(list.searchPlaceholder).empty()) {
    problems.push_back("Le placeholder de recherche est vide");
  }
}

void checkRecordTabs(const RecordTabsLayout& record, std::vector<std::string>& problems) {
  // Reports the repeated values of one tab field under a given prefix. Key, screen identifier and
  // path must each be unique across the tabs.
  const auto reportRepeats = [&](std::string_view problem, std::string RecordTab::*field) {
    const auto repeats = repeated(fieldOf(record.tabs, field));
    if (!repeats.empty()) problems.push_back(std::string(problem) + joinedWith(repeats, ", "));
  };
  reportRepeats("Onglets dupliqués: ", &RecordTab::key);
  reportRepeats("Screen IDs dupliqués: ", &RecordTab::screenId);
  reportRepeats("Chemins d’onglet dupliqués: ", &RecordTab::path);
  // The root tab is the one whose path is empty. Together with the duplicate-path check above, a
  // sound record has exactly one: none is reported here, and two are reported as duplicated paths.
  const bool hasRoot = std::any_of(record.tabs.begin(), record.tabs.end(),
                                   [](const RecordTab& tab) { return tab.path.empty(); });
  if (!hasRoot) problems.push_back("La fiche doit posséder un onglet racine");
}

void checkWorkflow(const WorkflowLayout& workflow, std::vector<std::string>& problems) {
  // Zero or one step is a problem. The same list may also report repeated step keys.
  if (workflow.steps.size() < 2) {
    problems.push_back("Le workflow doit posséder au moins deux étapes");
  }
  const auto repeats = repeated(fieldOf(workflow.steps, &WorkflowStep::key));
  if (!repeats.empty()) problems.push_back("Étapes dupliquées: " + joinedWith(repeats, ", "));
}

// The assertion disappears when NDEBUG is defined; the cast keeps the parameter used in that
// build. Pattern mismatches are caught only in debug builds, while the problem checks always run.
// A failing specification gives a message like "Spec X invalide: États manquants: offline; Actions
// inconnues: y".
ScreenSpecification define(ScreenSpecification specification, ScreenPattern expected) {
  assert(patternOf(specification) == expected);
  (void)expected;
  const auto problems = specificationProblems(specification);
  if (!problems.empty()) {
    throw UserError("Spec " + specification.screenId + " invalide: " + joinedWith(problems, "; "),
                    "invalid_screen_specification");
  }
  return specification;
}

// An absent value leaves the key out, so readers see the key missing rather than a null.
void putIfPresent(Json& json, const char* key, const std::optional<std::string>& value) {
  if (value) json[key] = *value;
}

Json layoutJson(const ResourceListLayout& list) {
  Json json;
  // Every filter is written with kind "select". "filters" is always an array, empty when the list
  // has no filters.
  json["search"] = {{"placeholder", list.searchPlaceholder}};
  json["filters"] = Json::array();
  for (const ScreenFilter& filter : list.filters) {
    Json options = Json::array();
    for (const FilterOption& option : filter.options) {
      options.push_back({{"label", option.label}, {"value", option.value}});
    }
    json["filters"].push_back(
        {{"key", filter.key}, {"label", filter.label}, {"kind", "select"}, {"options", options}});
  }
  Json columns = Json::array();
  for (const TableColumn& column : list.table.columns) {
    columns.push_back({{"key", column.key},
                       {"label", column.label},
                       {"cell", wireName(column.cell)},
                       {"align", wireName(column.align)}});
  }
  json["table"] = {{"selectable", list.table.selectable},
                   {"personRows", list.table.personRows},
                   {"columns", columns}};
  json["pagination"] = {{"pageSize", list.pageSize}};
  Json actions = Json::object();
  putIfPresent(actions, "primary", list.actions.primary);
  putIfPresent(actions, "secondary", list.actions.secondary);
  // bulk is left out when empty, but "row" is always written, as an empty object when no row
  // action is set.
  if (!list.actions.bulk.empty()) actions["bulk"] = list.actions.bulk;
  Json row = Json::object();
  putIfPresent(row, "view", list.actions.row.view);
  putIfPresent(row, "edit", list.actions.row.edit);
  putIfPresent(row, "more", list.actions.row.more);
  actions["row"] = row;
  json["actions"] = actions;
  return json;
}

Json layoutJson(const RecordTabsLayout& record) {
  Json json = {{"entityLabel", record.entityLabel},
               {"navigationLabel", record.navigationLabel},
               {"backLabel", record.backLabel}};
  json["tabs"] = Json::array();
  for (const RecordTab& tab : record.tabs) {
    json["tabs"].push_back({{"screenId", tab.screenId},
                            {"key", tab.key},
                            {"path", tab.path},
                            {"label", tab.label},
                            {"icon", tab.icon},
                            {"description", tab.description},
                            {"actions", tab.actions}});
  }
  return json;
}

Json layoutJson(const WorkflowLayout& workflow) {
  Json json;
  json["steps"] = Json::array();
  // Only the step keys are written; steps carry no other output.
  for (const WorkflowStep& step : workflow.steps) json["steps"].push_back({{"key", step.key}});
  Json actions = Json::object();
  putIfPresent(actions, "primary", workflow.actions.primary);
  putIfPresent(actions, "secondary", workflow.actions.secondary);
  if (!workflow.actions.item.empty()) actions["item"] = workflow.actions.item;
  json["actions"] = actions;
  return json;
}

Json layoutJson(const DashboardLayout& dashboard) {
  // A dashboard writes only its labels and its primary and secondary actions; it has no layout
  // checks of its own.
  Json json = {{"entityLabel", dashboard.entityLabel}, {"backLabel", dashboard.backLabel}};
  Json actions = Json::object();
  putIfPresent(actions, "primary", dashboard.actions.primary);
  putIfPresent(actions, "secondary", dashboard.actions.secondary);
  json["actions"] = actions;
  return json;
}

}  // namespace

std::string_view wireName(ScreenShell shell) {
  // Any shell other than kRecord is written as "workspace".
  return shell == ScreenShell::kRecord ? "record" : "workspace";
}

std::string_view wireName(ScreenPattern pattern) {
  switch (pattern) {
    case ScreenPattern::kResourceList:
      return "resource-list";
    case ScreenPattern::kRecordTabs:
      return "record-tabs";
    case ScreenPattern::kWorkflow:
      return "workflow";
    case ScreenPattern::kDashboard:
      return "dashboard";
  }
  // Reached only for a value outside the listed enumerators; the name is then empty.
  return {};
}

std::string_view wireName(ScreenVariant variant) {
  switch (variant) {
    case ScreenVariant::kStandardTable:
      return "standard-table";
    case ScreenVariant::kCardList:
      return "card-list";
    case ScreenVariant::kClassRecord:
      return "class-record";
    case ScreenVariant::kCourseRecord:
      return "course-record";
    case ScreenVariant::kStudentRecord:
      return "student-record";
    case ScreenVariant::kTeacherRecord:
      return "teacher-record";
    case ScreenVariant::kAssociatedCourses:
      return "associated-courses";
    case ScreenVariant::kYearDetail:
      return "year-detail";
  }
  return {};
}

std::string_view wireName(CellKind cell) {
  switch (cell) {
    case CellKind::kText:
      return "text";
    case CellKind::kNumber:
      return "number";
    case CellKind::kMoney:
      return "money";
    case CellKind::kDate:
      return "date";
    case CellKind::kPerson:
      return "person";
    case CellKind::kStatus:
      return "status";
    case CellKind::kProgress:
      return "progress";
  }
  return {};
}

std::string_view wireName(CellAlign align) {
  // Any alignment other than kRight is written as "left".
  return align == CellAlign::kRight ? "right" : "left";
}

std::span<const std::string_view> screenStates() {
  return kScreenStates;
}

// Reordering either the layout alternatives or the enumerators changes the pattern written by
// toJson. It also changes the pattern compared in define.
ScreenPattern patternOf(const ScreenSpecification& specification) {
  // The alternatives of `layout` are declared in the order of the enumeration.
  return static_cast<ScreenPattern>(specification.layout.index());
}

std::vector<std::string> specificationProblems(const ScreenSpecification& specification) {
  std::vector<std::string> problems;
  // The port name is checked exactly as given, without trimming. An unknown port is always the
  // first problem in the list.
  if (!isKnownDataPort(specification.dataPort)) {
    problems.push_back("Port de données inconnu: " + specification.dataPort);
  }

  // Only missing states are reported, in kScreenStates order. Extra or repeated entries in states
  // are accepted.
  std::vector<std::string> missingStates;
  for (std::string_view state : kScreenStates) {
    if (!contains(specification.states, std::string(state))) missingStates.emplace_back(state);
  }
  if (!missingStates.empty()) {
    problems.push_back("États manquants: " + joinedWith(missingStates, ", "));
  }

  std::vector<std::string> unknownActions;
  for (const auto& id : referencedActions(specification)) {
    // Each unknown identifier is reported once, at its first reference, even when several buttons
    // use it.
    if (!isKnownAction(id) && !contains(unknownActions, id)) unknownActions.push_back(id);
  }
  if (!unknownActions.empty()) {
    problems.push_back("Actions inconnues: " + joinedWith(unknownActions, ", "));
  }

  // Dashboards have no check here, so only the shared checks apply to them.
  if (const auto* list = std::get_if<ResourceListLayout>(&specification.layout)) {
    checkResourceList(*list, problems);
  } else if (const auto* record = std::get_if<RecordTabsLayout>(&specification.layout)) {
    checkRecordTabs(*record, problems);
  } else if (const auto* workflow = std::get_if<WorkflowLayout>(&specification.layout)) {
    checkWorkflow(*workflow, problems);
  }
  return problems;
}

// Throws when the checks fail. In debug builds it also asserts that the layout is a resource list.
ScreenSpecification defineResourceList(ScreenSpecification specification) {
  return define(std::move(specification), ScreenPattern::kResourceList);
}

// Same as defineResourceList, for a record-tabs layout.
ScreenSpecification defineRecordTabs(ScreenSpecification specification) {
  return define(std::move(specification), ScreenPattern::kRecordTabs);
}

// Same as defineResourceList, for a workflow layout.
ScreenSpecification defineWorkflow(ScreenSpecification specification) {
  return define(std::move(specification), ScreenPattern::kWorkflow);
}

// Same as defineResourceList, for a dashboard layout.
ScreenSpecification defineDashboard(ScreenSpecification specification) {
  return define(std::move(specification), ScreenPattern::kDashboard);
}

Json toJson(const ScreenSpecification& specification) {
  Json json = {
      {"screenId", specification.screenId},
      {"route", specification.route},
      {"shell", wireName(specification.shell)},
      {"pattern", wireName(patternOf(specification))},
      {"variant", wireName(specification.variant)},
      {"dataPort", specification.dataPort},
      {"states", specification.states},
      {"header",
       {{"eyebrow", specification.header.eyebrow},
        {"title", specification.header.title},
        {"description", specification.header.description}}},
  };
  // std::visit picks the layoutJson overload that matches the alternative the layout currently
  // holds.
  const Json layout =
      std::visit([](const auto& layout) { return layoutJson(layout); }, specification.layout);
  // The layout keys are copied to the top level, beside the common keys. None of the current
  // layout keys shares a name with a common key, so nothing is overwritten; a layout key named,
  // say, "route" would replace the common one.
  for (const auto& [key, value] : layout.items()) json[key] = value;
  return json;
}

}  // namespace vantrel
