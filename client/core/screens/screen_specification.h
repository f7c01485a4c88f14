#pragma once
// Screen specifications. The administration screens (classes, subjects, courses, teachers,
// students, school years) are not written one by one: each is declared as a plain record and
// drawn by a generic screen (a resource list or a record with tabs). A declaration names the
// route it answers, the layout that draws it, the data port its data comes from
// (data_ports.h), its texts, and its buttons as identifiers of the action catalog
// (action_catalog.h).
//
// A declaration is checked once, when it is defined: a faulty one raises, so that the
// screens that hold it cannot open. The interface receives the defined specifications as JSON
// (toJson).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/json.h"

namespace vantrel {

// `workspace` for list and dashboard screens, `record` for record screens.
enum class ScreenShell { kWorkspace, kRecord };
enum class ScreenPattern { kResourceList, kRecordTabs, kWorkflow, kDashboard };
// The name the drawing screen picks its layout by.
enum class ScreenVariant {
  kStandardTable,
  kCardList,
  kClassRecord,
  kCourseRecord,
  kStudentRecord,
  kTeacherRecord,
  kAssociatedCourses,
  kYearDetail,
};
enum class CellKind { kText, kNumber, kMoney, kDate, kPerson, kStatus, kProgress };
enum class CellAlign { kLeft, kRight };

// The names the interface reads: "workspace", "resource-list", "standard-table", "money",
// "right" …
std::string_view wireName(ScreenShell shell);
std::string_view wireName(ScreenPattern pattern);
std::string_view wireName(ScreenVariant variant);
std::string_view wireName(CellKind cell);
std::string_view wireName(CellAlign align);

// The six states a generic screen shows one at a time, in this order: "loading", "ready",
// "empty", "error", "offline", "access-denied". Every specification lists all of them.
std::span<const std::string_view> screenStates();

struct ScreenHeader {
  std::string eyebrow;
  std::string title;
  std::string description;
};

struct FilterOption {
  std::string label;
  std::string value;
};

// A select filter. Its first option has an empty value and stands for all ("Toutes les
// classes"); the page may replace the options with its own (the classes of the year …).
struct ScreenFilter {
  std::string key;
  std::string label;
  std::vector<FilterOption> options;
};

struct TableColumn {
  std::string key;
  std::string label;
  CellKind cell = CellKind::kText;
  CellAlign align = CellAlign::kLeft;  // amounts and numbers are aligned right
};

struct ResourceTable {
  bool selectable = false;  // rows can be selected for the bulk actions
  bool personRows = false;  // each row is a person, shown with an avatar
  std::vector<TableColumn> columns;
};

// Action identifiers; nullopt where the screen offers no such button.
struct RowActions {
  std::optional<std::string> view;
  std::optional<std::string> edit;
  std::optional<std::string> more;
};

struct ListActions {
  std::optional<std::string> primary;
  std::optional<std::string> secondary;
  std::vector<std::string> bulk;  // actions on the selected rows
  RowActions row;
};

struct ResourceListLayout {
  std::string searchPlaceholder;
  std::vector<ScreenFilter> filters;
  ResourceTable table;
  int pageSize = 20;
  ListActions actions;
};

struct RecordTab {
  std::string screenId;  // the tab's own screen identifier ("CLA-011")
  std::string key;
  std::string path;  // below the record's route; "" for the root tab
  std::string label;
  std::string icon;
  std::string description;
  std::vector<std::string> actions;  // action identifiers, in button order
};

struct RecordTabsLayout {
  std::string entityLabel;      // "classe": the state texts name the record by it
  std::string navigationLabel;  // accessible name of the tab navigation
  std::string backLabel;        // the back button shown with a state message
  std::vector<RecordTab> tabs;
};

struct WorkflowStep {
  std::string key;
};

struct WorkflowActions {
  std::optional<std::string> primary;
  std::optional<std::string> secondary;
  std::vector<std::string> item;  // actions offered on each item
};

// No screen of this release is a workflow; its declarations are checked all the same.
struct WorkflowLayout {
  std::vector<WorkflowStep> steps;
  WorkflowActions actions;
};

struct DashboardActions {
  std::optional<std::string> primary;
  std::optional<std::string> secondary;
};

struct DashboardLayout {
  std::string entityLabel;
  std::string backLabel;
  DashboardActions actions;
};

struct ScreenSpecification {
  std::string screenId;  // "CLA-001"
  std::string route;     // "/app/administration/classes/:id"
  ScreenShell shell = ScreenShell::kWorkspace;
  ScreenVariant variant = ScreenVariant::kStandardTable;
  std::string dataPort;  // a key of the data-port registry
  std::vector<std::string> states{screenStates().begin(), screenStates().end()};
  ScreenHeader header;
  // The pattern is the alternative held.
  std::variant<ResourceListLayout, RecordTabsLayout, WorkflowLayout, DashboardLayout> layout;
};

ScreenPattern patternOf(const ScreenSpecification& specification);

// What is wrong with a declaration, in this order; empty when it is sound:
//  1. "Port de données inconnu: " + the port, when the data-port registry does not have it;
//  2. "États manquants: " + the missing states, in screenStates() order, joined with ", ";
//  3. "Actions inconnues: " + the distinct action identifiers the catalog does not have, in
//     the order they are referenced: a list's secondary, primary, bulk, row view, edit and
//     more actions; every tab's actions; a workflow's secondary, primary and item actions; a
//     dashboard's secondary and primary actions (absent ones are skipped);
//  4. a resource list: "Colonnes dupliquées: " + each repeated column key once, in the order
//     the repeats appear; then "La colonne " + key + " doit être alignée à droite" for every
//     money or number column that is not; then "Le placeholder de recherche est vide" when
//     the search placeholder is blank;
//  5. a record with tabs: "Onglets dupliqués: ", "Screen IDs dupliqués: " and "Chemins
//     d’onglet dupliqués: " followed by the repeated tab keys, screen identifiers and paths;
//     then "La fiche doit posséder un onglet racine" when no tab has the empty path;
//  6. a workflow: "Le workflow doit posséder au moins deux étapes" with fewer than two steps;
//     "Étapes dupliquées: " + the repeated step keys.
std::vector<std::string> specificationProblems(const ScreenSpecification& specification);

// The declaration itself once it is sound. Otherwise raises UserError("Spec " + screenId +
// " invalide: " + the problems joined with "; ", "invalid_screen_specification"). Each expects
// a declaration of its own pattern (a programmer error otherwise).
ScreenSpecification defineResourceList(ScreenSpecification specification);
ScreenSpecification defineRecordTabs(ScreenSpecification specification);
ScreenSpecification defineWorkflow(ScreenSpecification specification);
ScreenSpecification defineDashboard(ScreenSpecification specification);

// The form the generic screens read: {screenId, route, shell, pattern, variant, dataPort,
// states, header: {eyebrow, title, description}} and, by pattern:
//  - resource-list: search: {placeholder}, filters: [{key, label, kind: "select", options:
//    [{label, value}]}], table: {selectable, personRows, columns: [{key, label, cell, align}]},
//    pagination: {pageSize}, actions: {primary?, secondary?, bulk?, row: {view?, edit?, more?}};
//  - record-tabs: entityLabel, navigationLabel, backLabel, tabs: [{screenId, key, path, label,
//    icon, description, actions}];
//  - workflow: steps: [{key}], actions: {primary?, secondary?, item?};
//  - dashboard: entityLabel, backLabel, actions: {primary?, secondary?}.
// Fields in "?" are left out when absent (an empty bulk or item list included).
Json toJson(const ScreenSpecification& specification);

}  // namespace vantrel
