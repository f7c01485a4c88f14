/*
 * Checks the action catalog, action permissions, screen specifications, the declared
 * specifications and the screen-contract registry against the route table. The specification and
 * contract tests share one pattern: a helper builds a sound declaration, a case lambda spoils it,
 * and the test compares the raised or reported message word for word. That comparison pins both
 * the wording and the order in which faults are listed. samplePath turns route patterns into
 * concrete paths, so findRoute can be asked which record opens them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "access/permissions.h"
#include "routing/route_access.h"
#include "routing/route_table.h"
#include "routing/switched_off_routes.h"
#include "screens/action_catalog.h"
#include "screens/data_ports.h"
#include "screens/declared_specifications.h"
#include "screens/screen_registry.h"
#include "screens/screen_specification.h"
#include "support/user_error.h"

namespace vantrel {
namespace screens_test {

// A role with no default grants. Granting it exactly a list of permissions shows whether that list
// alone is enough.
const std::string kCustomRole = "custom:school-1:role-1";

// "/app/administration/classes/:id" → "/app/administration/classes/x": a path the pattern
// opens.
std::string samplePath(const std::string& pattern) {
  // Cuts the pattern into segments that each begin with '/', and swaps every parameter segment for
  // "/x". For "/app/administration/classes/:id" the segments are "/app", "/administration",
  // "/classes" and "/:id", which gives "/app/administration/classes/x". An empty pattern gives "".
  std::string path;
  size_t start = 0;
  while (start < pattern.size()) {
    // The search starts one past `start` so that the segment's own leading slash does not end it
    // at once.
    size_t end = pattern.find('/', start + 1);
    if (end == std::string::npos) end = pattern.size();
    const std::string segment = pattern.substr(start, end - start);
    // rfind with position 0 is a prefix test: only segments that begin with "/:" are replaced.
    path += segment.rfind("/:", 0) == 0 ? "/x" : segment;
    start = end;
  }
  return path;
}

// ---------------------------------------------------------------------------------------------
// The action catalog

TEST(ActionCatalog, IdentifiersAreUniqueAndPermissionsAreCatalogKeys) {
  std::set<std::string> ids;
  for (const ActionDefinition& action : actionCatalog()) {
    // insert(...).second is false when the identifier was already in the set, which flags a
    // duplicate.
    EXPECT_TRUE(ids.insert(action.actionId).second) << action.actionId << " is listed twice";
    // Compares addresses: getAction must return the catalog's own entry, not an equal object found
    // elsewhere.
    EXPECT_EQ(getAction(action.actionId), &action) << action.actionId;
    for (const auto& key : action.permissions) {
      EXPECT_TRUE(isCatalogPermission(key)) << action.actionId << " needs unknown " << key;
    }
  }
  // "class.delete" stays outside the catalog. The permission and specification tests below use it
  // as a known-unknown identifier.
  EXPECT_FALSE(isKnownAction("class.delete"));
  EXPECT_EQ(getAction("class.delete"), nullptr);
}

TEST(ActionCatalog, FixedTargetsAreScreensTheRouterOpens) {
  for (const ActionDefinition& action : actionCatalog()) {
    // Only actions with a fixed target are checked; the others navigate nowhere or pick their
    // target at run time.
    if (!action.to) continue;
    EXPECT_EQ(action.effect, ActionEffect::kNavigation) << action.actionId;
    EXPECT_NE(findRoute(*action.to), nullptr) << action.actionId << " → " << *action.to;
    // A fixed target must be a live screen, not a route that has been switched off and replaced.
    EXPECT_FALSE(switchedOffReplacement(*action.to)) << action.actionId << " → " << *action.to;
  }
}

TEST(ActionCatalog, JsonFormLeavesOutWhatAnActionDoesNotHave) {
  // dump() is compared as a string, so key order counts as well. The export action carries
  // busyLabel and no "to"; student.create below has "to" but no busyLabel, so absent fields are
  // left out, not written as null.
  EXPECT_EQ(toJson(*getAction("class.students.export")).dump(),
            R"({"actionId":"class.students.export","label":"Exporter","busyLabel":"Export…",)"
            R"("ariaLabel":"Exporter les élèves","icon":"upload","tone":"secondary",)"
            R"("effect":"export","permissions":["reports.read"],"offline":"local",)"
            R"("audit":"required","sync":"none"})");
  EXPECT_EQ(toJson(*getAction("student.create")).dump(),
            R"({"actionId":"student.create","label":"Nouvel élève","ariaLabel":"Créer un élève",)"
            R"("icon":"plus","tone":"primary","effect":"navigation",)"
            R"("permissions":["students.write"],"offline":"local","audit":"none","sync":"none",)"
            R"("to":"/app/administration/students/new"})");
  // Without an accessible name of its own, a button is announced by its label.
  EXPECT_EQ(getAction("class.archive")->ariaLabel, "Archiver la classe");
}

TEST(ActionPermissions, OfferedWhenThePostHoldsEveryPermissionOfTheAction) {
  struct Case {
    const char* role;
    const char* actionId;
    bool allowed;
  };
  // Each case pairs a post's default grants with one action. The trailing comments name the
  // permission the post lacks.
  const Case cases[] = {
      {"administration", "class.create", true},
      {"administration", "class.student.assign", true},
      {"administration", "student.import", true},
      {"administration", "student.payment.create", false},  // payments.write
      {"administration", "student.finance.export", false},  // finance.read and reports.read
      {"administration", "class.results.export", false},    // reports.read as well
      {"administration", "year.transfer.prepare", false},   // year_transfer.execute
      {"accounting", "student.finance.export", true},
      {"accounting", "student.payment.create", true},
      {"accounting", "class.open", true},
      {"accounting", "class.edit", false},
      {"accounting", "student.open", false},
      {"grades", "course.grades.open", true},
      {"grades", "course.evaluation.create", true},
      {"grades", "student.bulletin.generate", true},
      {"grades", "course.open", true},
      {"grades", "course.edit", false},
      {"direction", "year.transfer.prepare", true},
      {"direction", "class.delete", false},  // not in the catalog: never allowed
      {"direction", "", false},
      {kCustomRole.c_str(), "class.open", false},  // a custom role has no default grants
  };
  // An action is expected only when every one of its permissions is among the grants. An empty or
  // unknown identifier is never allowed.
  for (const auto& c : cases) {
    EXPECT_EQ(isActionAllowed(c.actionId, defaultGrants(c.role)), c.allowed)
        << c.role << " / " << c.actionId;
  }
}

TEST(ActionPermissions, OnlyTheDirectionIsOfferedTheArchiveButtons) {
  const char* archives[] = {"class.archive", "subject.archive", "course.archive", "teacher.archive",
                            "student.archive"};
  for (const char* actionId : archives) {
    for (const char* role : {"administration", "accounting", "grades"}) {
      // Even with every write permission, archiving also needs archives.execute, which the
      // matrix keeps for the Direction.
      std::vector<std::string> everyWrite = defaultGrants(role);
      // The five write permissions are added on top of the role's defaults, so a refusal can only
      // come from the archive permission itself.
      for (const char* key : {"classes.write", "subjects.write", "courses.write", "teachers.write",
                              "students.write"}) {
        everyWrite.emplace_back(key);
      }
      EXPECT_FALSE(isActionAllowed(actionId, everyWrite)) << role << " / " << actionId;
    }
    // The Direction's defaults alone are enough for every archive button.
    EXPECT_TRUE(isActionAllowed(actionId, defaultGrants("direction"))) << actionId;
  }
}

// ---------------------------------------------------------------------------------------------
// Screen specifications

ScreenSpecification validList() {
  // A sound resource list. The number and money columns are aligned right, the progress column may
  // stay left, the placeholder is not blank, and both actions are in the catalog. states keeps its
  // default of all six.
  return {
      .screenId = "TST-001",
      .route = "/app/administration/classes",
      .dataPort = "classes.list",
      .header = {"Administration scolaire", "Classes", "Niveaux et effectifs."},
      .layout =
          ResourceListLayout{
              .searchPlaceholder = "Rechercher une classe…",
              .filters = {{"cycle", "Cycle", {{"Tous les cycles", ""}, {"Primaire", "Primaire"}}}},
              .table = {.columns = {{"name", "Classe", CellKind::kText, CellAlign::kLeft},
                                    {"students", "Élèves", CellKind::kNumber, CellAlign::kRight},
                                    {"tuition", "Scolarité", CellKind::kMoney, CellAlign::kRight},
                                    {"fill", "Occupation", CellKind::kProgress, CellAlign::kLeft}}},
              .pageSize = 10,
              .actions = {.primary = "class.create", .row = {.view = "class.open"}},
          },
  };
}

// A sound record. Its root tab has the empty path and the record's own screen identifier. The
// second tab differs in key, screen identifier and path, and an empty action list is accepted.
ScreenSpecification validRecord() {
  return {
      .screenId = "TST-010",
      .route = "/app/administration/classes/:id",
      .shell = ScreenShell::kRecord,
      .variant = ScreenVariant::kClassRecord,
      .dataPort = "classes.workspace",
      .layout =
          RecordTabsLayout{
              .entityLabel = "classe",
              .navigationLabel = "Sections",
              .backLabel = "Retour",
              .tabs = {{"TST-010", "overview", "", "Vue d’ensemble", "eye", "", {"class.edit"}},
                       {"TST-011", "students", "students", "Élèves", "users", "", {}}},
          },
  };
}

// Exactly two steps, the least a workflow may have. The item action is checked against the catalog
// like the buttons.
ScreenSpecification validWorkflow() {
  return {
      .screenId = "TST-020",
      .route = "/app/administration/students/import",
      .dataPort = "students.list",
      .layout = WorkflowLayout{.steps = {{"file"}, {"check"}},
                               .actions = {.primary = "student.import", .item = {"student.open"}}},
  };
}

// A dashboard with only a primary action; the shell keeps its workspace default.
ScreenSpecification validDashboard() {
  return {
      .screenId = "TST-030",
      .route = "/app/administration/years/:id",
      .variant = ScreenVariant::kYearDetail,
      .dataPort = "years.workspace",
      .layout = DashboardLayout{.entityLabel = "année",
                                .backLabel = "Retour",
                                .actions = {.primary = "year.period.create"}},
  };
}

// Routes each declaration to the definer of the pattern it holds, since each definer expects its
// own pattern.
ScreenSpecification defineAny(ScreenSpecification specification) {
  switch (patternOf(specification)) {
    case ScreenPattern::kResourceList:
      return defineResourceList(std::move(specification));
    case ScreenPattern::kRecordTabs:
      return defineRecordTabs(std::move(specification));
    case ScreenPattern::kWorkflow:
      return defineWorkflow(std::move(specification));
    case ScreenPattern::kDashboard:
      return defineDashboard(std::move(specification));
  }
  // Reached only when patternOf yields a value outside the four enumerators; the declaration is
  // then returned unchecked.
  return specification;
}

// "" when the definition goes through, else the message it raises.
std::string definitionError(ScreenSpecification specification) {
  // Every raise is also checked for the shared error code, so a fault raised with another code
  // fails the test even when the message matches.
  try {
    defineAny(std::move(specification));
    return "";
  } catch (const UserError& error) {
    EXPECT_EQ(error.code(), "invalid_screen_specification");
    return error.what();
  }
}

ResourceListLayout& list(ScreenSpecification& s) {
  // std::get throws std::bad_variant_access for another alternative, so each accessor may only
  // spoil a base of its own pattern.
  return std::get<ResourceListLayout>(s.layout);
}
RecordTabsLayout& tabs(ScreenSpecification& s) {
  return std::get<RecordTabsLayout>(s.layout);
}
WorkflowLayout& workflow(ScreenSpecification& s) {
  return std::get<WorkflowLayout>(s.layout);
}
DashboardLayout& dashboard(ScreenSpecification& s) {
  return std::get<DashboardLayout>(s.layout);
}

TEST(ScreenSpecification, EachFaultIsRaisedWithItsMessage) {
  struct Case {
    const char* fault;
    std::function<ScreenSpecification()> base;
    std::function<void(ScreenSpecification&)> spoil;
    const char* message;  // "" when the declaration still holds
  };
  // Each case starts from a fresh base, so spoils never add up across cases. An empty message
  // means the definition must go through.
  const Case cases[] = {
      {"sound list", validList, [](auto&) {}, ""},
      {"sound record", validRecord, [](auto&) {}, ""},
      {"sound workflow", validWorkflow, [](auto&) {}, ""},
      {"sound dashboard", validDashboard, [](auto&) {}, ""},
      {"unknown data port", validList, [](auto& s) { s.dataPort = "classes.archive"; },
       "Spec TST-001 invalide: Port de données inconnu: classes.archive"},
      {"no data port", validDashboard, [](auto& s) { s.dataPort = ""; },
       "Spec TST-030 invalide: Port de données inconnu: "},
      {"missing states, named in their own order", validRecord,
       [](auto& s) {
         // The unknown "loaded" is not reported. Only missing states are listed, in screenStates
         // order: loading, error, access-denied.
         s.states = {"offline", "ready", "empty", "loaded"};
       },
       "Spec TST-010 invalide: États manquants: loading, error, access-denied"},
      {"no states", validWorkflow, [](auto& s) { s.states.clear(); },
       "Spec TST-020 invalide: États manquants: loading, ready, empty, error, offline, "
       "access-denied"},
      {"unknown list actions, each once, secondary before primary", validList,
       [](auto& s) {
         // Traced in check order: secondary class.delete (new), primary class.merge (new), bulk
         // class.create (known) and class.merge (already named), row view class.open (known), edit
         // class.rename (new), more class.delete (already named). That gives "class.delete,
         // class.merge, class.rename".
         list(s).actions = {
             .primary = "class.merge",
             .secondary = "class.delete",
             .bulk = {"class.create", "class.merge"},
             .row = {.view = "class.open", .edit = "class.rename", .more = "class.delete"}};
       },
       "Spec TST-001 invalide: Actions inconnues: class.delete, class.merge, class.rename"},
      {"unknown tab action", validRecord,
       [](auto& s) {
         // class.student.assign is known, so only the second identifier of the tab is named.
         tabs(s).tabs[1].actions = {"class.student.assign", "class.students.print"};
       },
       "Spec TST-010 invalide: Actions inconnues: class.students.print"},
      {"unknown workflow actions, items last", validWorkflow,
       [](auto& s) {
         // Workflow order is secondary, primary, then the item actions, which is why student.skip
         // comes first.
         workflow(s).actions = {
             .primary = "student.approve", .secondary = "student.skip", .item = {"student.fix"}};
       },
       "Spec TST-020 invalide: Actions inconnues: student.skip, student.approve, student.fix"},
      {"unknown dashboard action", validDashboard,
       [](auto& s) { dashboard(s).actions.secondary = "year.activate"; },
       "Spec TST-030 invalide: Actions inconnues: year.activate"},
      {"a column key repeated, named once", validList,
       [](auto& s) {
         // With the original column there are three "name" keys, yet the key is named once.
         auto& columns = list(s).table.columns;
         columns.push_back({"name", "Nom", CellKind::kText, CellAlign::kLeft});
         columns.push_back({"name", "Autre nom", CellKind::kText, CellAlign::kLeft});
       },
       "Spec TST-001 invalide: Colonnes dupliquées: name"},
      {"repeated column keys in the order they repeat", validList,
       [](auto& s) {
         auto& columns = list(s).table.columns;
         // After the insert the keys run fill, name, students, tuition, fill, name. The repeats
         // come at positions five and six, which gives "fill, name".
         columns.insert(columns.begin(), {"fill", "Taux", CellKind::kText, CellAlign::kLeft});
         columns.push_back({"name", "Nom", CellKind::kText, CellAlign::kLeft});
       },
       "Spec TST-001 invalide: Colonnes dupliquées: fill, name"},
      {"money and number columns aligned left", validList,
       [](auto& s) {
         // The text and progress columns are not reported when left-aligned. Only students
         // (number) and tuition (money) are, each in its own message, in column order.
         for (auto& column : list(s).table.columns) column.align = CellAlign::kLeft;
       },
       "Spec TST-001 invalide: La colonne students doit être alignée à droite; "
       "La colonne tuition doit être alignée à droite"},
      {"blank search placeholder", validList,
       [](auto& s) { list(s).searchPlaceholder = " \u00a0 "; },
       "Spec TST-001 invalide: Le placeholder de recherche est vide"},
      {"repeated tab keys, screen identifiers and paths", validRecord,
       [](auto& s) {
         // The tabs become overview/TST-010/"", students/TST-011/students,
         // students/TST-011/students and overview/TST-010/"". The keys repeat as students then
         // overview, and the screen identifiers as TST-011 then TST-010. The paths repeat as
         // "students" then "", which is why the expected text ends in "students, " with a trailing
         // separator.
         tabs(s).tabs.push_back({"TST-011", "students", "students", "Élèves", "users", "", {}});
         tabs(s).tabs.push_back({"TST-010", "overview", "", "Vue", "eye", "", {}});
       },
       "Spec TST-010 invalide: Onglets dupliqués: students, overview; "
       "Screen IDs dupliqués: TST-011, TST-010; Chemins d’onglet dupliqués: students, "},
      {"no root tab", validRecord, [](auto& s) { tabs(s).tabs[0].path = "overview"; },
       "Spec TST-010 invalide: La fiche doit posséder un onglet racine"},
      {"no tab at all", validRecord, [](auto& s) { tabs(s).tabs.clear(); },
       "Spec TST-010 invalide: La fiche doit posséder un onglet racine"},
      {"a single workflow step", validWorkflow, [](auto& s) { workflow(s).steps.resize(1); },
       "Spec TST-020 invalide: Le workflow doit posséder au moins deux étapes"},
      {"repeated workflow steps", validWorkflow,
       [](auto& s) {
         // Three steps pass the count check, so only the repeated key is reported.
         workflow(s).steps = {{"file"}, {"check"}, {"file"}};
       },
       "Spec TST-020 invalide: Étapes dupliquées: file"},
      {"two identical steps count as two", validWorkflow,
       [](auto& s) {
         // Two equal steps still count as two: the count check passes and only the duplicate is
         // named.
         workflow(s).steps = {{"file"}, {"file"}};
       },
       "Spec TST-020 invalide: Étapes dupliquées: file"},
      {"every kind of fault, in the order they are checked", validList,
       [](auto& s) {
         // "classes" is not a port key, and pop_back drops access-denied, the last state.
         s.dataPort = "classes";
         s.states.pop_back();
         list(s).searchPlaceholder = "";
         // Column 1 is the students number column.
         list(s).table.columns[1].align = CellAlign::kLeft;
         list(s).table.columns.push_back({"name", "Nom", CellKind::kText, CellAlign::kLeft});
         // The messages follow the order of the checks, not the order of these spoils: port,
         // states, actions, then the list's own column and placeholder checks.
         list(s).actions.primary = "class.merge";
       },
       "Spec TST-001 invalide: Port de données inconnu: classes; "
       "États manquants: access-denied; Actions inconnues: class.merge; "
       "Colonnes dupliquées: name; La colonne students doit être alignée à droite; "
       "Le placeholder de recherche est vide"},
  };
  for (const auto& c : cases) {
    ScreenSpecification specification = c.base();
    c.spoil(specification);
    // The fault name tags a failure so the broken case can be found in the table.
    EXPECT_EQ(definitionError(specification), c.message) << c.fault;
  }
}

TEST(ScreenSpecification, JsonFormFollowsThePattern) {
  // The list shows the full form. The filter gains kind "select", no secondary or bulk key is
  // written, and row holds only view because edit and more are absent.
  EXPECT_EQ(
      toJson(validList()).dump(),
      R"({"screenId":"TST-001","route":"/app/administration/classes","shell":"workspace",)"
      R"("pattern":"resource-list","variant":"standard-table","dataPort":"classes.list",)"
      R"("states":["loading","ready","empty","error","offline","access-denied"],)"
      R"("header":{"eyebrow":"Administration scolaire","title":"Classes",)"
      R"("description":"Niveaux et effectifs."},"search":{"placeholder":"Rechercher une classe…"},)"
      R"("filters":[{"key":"cycle","label":"Cycle","kind":"select","options":[)"
      R"({"label":"Tous les cycles","value":""},{"label":"Primaire","value":"Primaire"}]}],)"
      R"("table":{"selectable":false,"personRows":false,"columns":[)"
      R"({"key":"name","label":"Classe","cell":"text","align":"left"},)"
      R"({"key":"students","label":"Élèves","cell":"number","align":"right"},)"
      R"({"key":"tuition","label":"Scolarité","cell":"money","align":"right"},)"
      R"({"key":"fill","label":"Occupation","cell":"progress","align":"left"}]},)"
      R"("pagination":{"pageSize":10},)"
      R"("actions":{"primary":"class.create","row":{"view":"class.open"}}})");

  const Json record = toJson(validRecord());
  EXPECT_EQ(record["shell"], "record");
  EXPECT_EQ(record["pattern"], "record-tabs");
  // A tab keeps its empty path and description in the output rather than leaving them out.
  EXPECT_EQ(record["tabs"][0].dump(),
            R"({"screenId":"TST-010","key":"overview","path":"","label":"Vue d’ensemble",)"
            R"("icon":"eye","description":"","actions":["class.edit"]})");
  // The workflow writes only the actions it has; secondary is absent.
  EXPECT_EQ(toJson(validWorkflow())["actions"].dump(),
            R"({"primary":"student.import","item":["student.open"]})");
  const Json dashboardJson = toJson(validDashboard());
  EXPECT_EQ(dashboardJson["pattern"], "dashboard");
  EXPECT_EQ(dashboardJson["actions"].dump(), R"({"primary":"year.period.create"})");
  // Only the held alternative is written, so a dashboard carries no record keys.
  EXPECT_FALSE(dashboardJson.contains("tabs"));
}

TEST(ScreenDeclaredSpecifications, AnswerTheirRoutesAndTabRoutes) {
  // Defining the declarations raises on any faulty one, so this fails first if the declared set
  // itself does not hold.
  ASSERT_NO_THROW(declaredSpecifications());
  for (const ScreenSpecification& specification : declaredSpecifications()) {
    SCOPED_TRACE(specification.screenId);
    // The lookup must return the declared object itself, compared by address.
    EXPECT_EQ(findSpecification(specification.screenId), &specification);
    const RouteRecord* route = findRoute(samplePath(specification.route));
    ASSERT_NE(route, nullptr) << specification.route;
    // The route found must be declared with the very pattern of the specification, not merely
    // another pattern that also opens the sample path.
    EXPECT_EQ(route->path, specification.route);
    EXPECT_EQ(route->screenId, specification.screenId);
    if (const auto* record = std::get_if<RecordTabsLayout>(&specification.layout)) {
      for (const RecordTab& tab : record->tabs) {
        // The root tab answers the record's own route. Another tab answers the route plus "/" and
        // its path, such as "/app/administration/classes/:id/students".
        const std::string tabRoute = specification.route + (tab.path.empty() ? "" : "/" + tab.path);
        const RouteRecord* opened = findRoute(samplePath(tabRoute));
        ASSERT_NE(opened, nullptr) << tabRoute;
        EXPECT_EQ(opened->screenId, tab.screenId) << tabRoute;
      }
    }
    // The contract of the screen reads through the same port.
    const ScreenContract* contract = findScreenContract(specification.screenId);
    ASSERT_NE(contract, nullptr);
    EXPECT_EQ(contract->route, specification.route);
    EXPECT_EQ(contract->dataPort, specification.dataPort);
  }
  // "PAY-001" is expected to have no specification.
  EXPECT_EQ(findSpecification("PAY-001"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The registry of screen contracts

TEST(ScreenRegistry, LoadsSound) {
  ASSERT_NO_THROW(screenContracts());
  // Loading the registry must not raise, and the loaded contracts must report no problem at all.
  EXPECT_EQ(validateScreenContracts(screenContracts()), std::vector<std::string>{});
}

TEST(ScreenRegistry, EveryScreenIdentifierIsAccountedForOnce) {
  // The dialogs and panels the screen catalog names besides the route screens.
  std::vector<std::string> identifiers = {
      "AUTH-002", "GLB-002", "GLB-005", "GLB-006", "CFG-021", "CLA-002", "TEA-002",
      "SUB-002",  "CRS-002", "GRA-001", "GRA-003", "PAY-005", "ACC-010", "YEAR-022",
  };
  // Adds each route screen not already listed, skipping routes with no screen identifier, so every
  // identifier appears once.
  for (const RouteRecord& route : routeTable()) {
    const bool listed =
        std::find(identifiers.begin(), identifiers.end(), route.screenId) != identifiers.end();
    if (!route.screenId.empty() && !listed) identifiers.push_back(route.screenId);
  }
  for (const auto& id : identifiers) {
    const bool withoutKey =
        std::find(screensWithoutPermissionKey().begin(), screensWithoutPermissionKey().end(), id) !=
        screensWithoutPermissionKey().end();
    // Comparing two booleans with EXPECT_NE demands exactly one of them. A screen either has a
    // contract or is listed without a permission key, never both and never neither.
    EXPECT_NE(withoutKey, findScreenContract(id) != nullptr)
        << id
        << (withoutKey ? " has a contract and is listed without permission key"
                       : " has no contract");
  }
  // Every identifier is accounted for once above, so a larger total means contracts or exempt
  // entries for screens missing from the list.
  const size_t accountedFor = screenContracts().size() + screensWithoutPermissionKey().size();
  EXPECT_EQ(accountedFor, identifiers.size()) << "contracts for screens the catalog lacks";
}

TEST(ScreenRegistry, ContractsAgreeWithRoutesActionsAndRouteAccess) {
  for (const ScreenContract& contract : screenContracts()) {
    SCOPED_TRACE(contract.screenId);
    const RouteRecord* route = findRoute(samplePath(contract.route));
    ASSERT_NE(route, nullptr) << contract.route;
    EXPECT_EQ(route->path, contract.route);
    // A route screen answers its own route; a dialog lives on the route of another screen.
    const bool routeScreen =
        std::any_of(routeTable().begin(), routeTable().end(),
                    [&](const RouteRecord& r) { return r.screenId == contract.screenId; });
    // A dialog contract only needs a route that exists. A screen found in the route table must
    // also name one of its own records' paths.
    if (routeScreen) {
      const bool ownRoute =
          std::any_of(routeTable().begin(), routeTable().end(), [&](const RouteRecord& r) {
            return r.screenId == contract.screenId && r.path == contract.route;
          });
      EXPECT_TRUE(ownRoute) << contract.route;
    }
    for (const auto& key : contract.permissions) {
      EXPECT_TRUE(isCatalogPermission(key)) << key;
    }
    for (const ContractMutation& mutation : contract.mutations) {
      // Every permission a mutation's action needs must already be among the contract's
      // permissions.
      for (const auto& key : getAction(mutation.actionId)->permissions) {
        EXPECT_NE(std::find(contract.permissions.begin(), contract.permissions.end(), key),
                  contract.permissions.end())
            << mutation.actionId << " needs " << key;
      }
    }
    // A post granted exactly the contract's permissions may open the screen.
    EXPECT_TRUE(canOpenRoute(kCustomRole, samplePath(contract.route), contract.permissions))
        << contract.route;
  }
}

ScreenContract validContract() {
  // A sound contract: one required read with an empty meaning, one known mutation, and non-blank
  // component, breadcrumb, permissions and criteria.
  return {
      .screenId = "TST-100",
      .route = "/app/administration/classes",
      .component = "screens/administration/ClassesListPage.vue",
      .parentNavigation = "Administration scolaire › Classes",
      .dataPort = "classes.list",
      .reads = {{"rows", "class", true, "Aucune classe."}},
      .mutations = {{"class.create",
                     "create",
                     "class",
                     "saveRemoteClass",
                     MutationConfirmation::kNone,
                     {"validateClassForm"}}},
      .permissions = {"classes.read", "classes.write"},
      .audit = AuditMode::kRequired,
      .offline = OfflineMode::kQueued,
      .sync = SyncMode::kOutbox,
      .acceptanceCriteria = {"Une classe créée apparaît dans la liste."},
  };
}

TEST(ScreenRegistry, AFaultyContractIsReportedWithItsReasons) {
  struct Case {
    const char* fault;
    std::function<void(ScreenContract&)> spoil;
    const char* problem;  // "" when the contract still holds
  };
  const Case cases[] = {
      {"sound", [](auto&) {}, ""},
      {"no data port at all", [](auto& c) { c.dataPort = ""; }, ""},
      {"unknown data port", [](auto& c) { c.dataPort = "classes.page"; },
       "Contrat TST-100 invalide: Port de données inconnu: classes.page"},
      {"blank component", [](auto& c) { c.component = "  "; },
       "Contrat TST-100 invalide: Composant vide"},
      {"no breadcrumb", [](auto& c) { c.parentNavigation = ""; },
       "Contrat TST-100 invalide: Fil d’Ariane vide"},
      {"no read", [](auto& c) { c.reads.clear(); }, "Contrat TST-100 invalide: Aucune lecture"},
      {"no permission", [](auto& c) { c.permissions = {" "}; },
       "Contrat TST-100 invalide: Aucune permission"},
      {"no acceptance criterion", [](auto& c) { c.acceptanceCriteria.clear(); },
       "Contrat TST-100 invalide: Aucun critère d’acceptation"},
      {"read without empty meaning", [](auto& c) { c.reads[0].emptyMeaning = ""; },
       "Contrat TST-100 invalide: Lecture incomplète: rows"},
      {"read without key, named by its position",
       [](auto& c) {
         // A read without a key is named by its 1-based position: it is the second read, hence
         // "#2".
         c.reads.push_back({"", "class", false, "Aucune."});
       },
       "Contrat TST-100 invalide: Lecture incomplète: #2"},
      {"mutation without use case", [](auto& c) { c.mutations[0].useCase = ""; },
       "Contrat TST-100 invalide: Mutation incomplète: class.create"},
      {"mutation without action", [](auto& c) { c.mutations[0].actionId = ""; },
       "Contrat TST-100 invalide: Mutation incomplète: #1"},
      {"unknown actions, each once",
       [](auto& c) {
         // Four copies are added: class.close twice, class.create (known) and class.merge. The
         // unknown ones are named once, in order of first reference.
         auto mutation = c.mutations[0];
         for (const char* id : {"class.close", "class.create", "class.close", "class.merge"}) {
           mutation.actionId = id;
           c.mutations.push_back(mutation);
         }
       },
       "Contrat TST-100 invalide: Actions inconnues: class.close, class.merge"},
      {"several reasons, in order",
       [](auto& c) {
         c.mutations[0].actionId = "class.close";
         // A blank entity makes the mutation incomplete, and it is named by its action identifier.
         // A criteria list holding only "" counts as having none.
         c.mutations[0].entity = "";
         c.acceptanceCriteria = {""};
         c.component = "";
         c.dataPort = "class";
       },
       "Contrat TST-100 invalide: Port de données inconnu: class; Composant vide; "
       "Aucun critère d’acceptation; Mutation incomplète: class.close; "
       "Actions inconnues: class.close"},
  };
  for (const auto& c : cases) {
    std::vector<ScreenContract> contracts = {validContract()};
    c.spoil(contracts[0]);
    const auto problems = validateScreenContracts(contracts);
    // All reasons of one contract are joined into a single message, so a single contract yields at
    // most one problem.
    EXPECT_EQ(problems.empty() ? "" : problems.front(), c.problem) << c.fault;
    EXPECT_LE(problems.size(), 1u) << c.fault;
  }
}

TEST(ScreenRegistry, ARegistryWithAFaultReportsEachFaultyContract) {
  std::vector<ScreenContract> contracts(screenContracts().begin(), screenContracts().end());
  // Assumes the registry holds at least four contracts.
  contracts[3].reads.clear();
  contracts.push_back(contracts[0]);
  contracts.back().acceptanceCriteria.clear();
  // Problems follow the contracts' order. The appended copy of contracts[0] is reported as
  // declared twice, then for its own missing criteria, as two separate entries.
  EXPECT_EQ(validateScreenContracts(contracts),
            (std::vector<std::string>{
                "Contrat " + contracts[3].screenId + " invalide: Aucune lecture",
                "Contrat " + contracts[0].screenId + " invalide: déclaré plusieurs fois",
                "Contrat " + contracts[0].screenId + " invalide: Aucun critère d’acceptation",
            }));
}

TEST(ScreenRegistry, JsonFormLeavesOutAMissingDataPort) {
  ScreenContract contract = validContract();
  // The confirmation is set to reinforced so that the output shows that level's wire name.
  contract.mutations[0].confirmation = MutationConfirmation::kReinforced;
  EXPECT_EQ(toJson(contract).dump(),
            R"({"screenId":"TST-100","route":"/app/administration/classes",)"
            R"("component":"screens/administration/ClassesListPage.vue",)"
            R"("parentNavigation":"Administration scolaire › Classes","dataPort":"classes.list",)"
            R"("reads":[{"key":"rows","entity":"class","required":true,)"
            R"("emptyMeaning":"Aucune classe."}],)"
            R"("mutations":[{"actionId":"class.create","kind":"create","entity":"class",)"
            R"("useCase":"saveRemoteClass","confirmation":"reinforced",)"
            R"("validation":["validateClassForm"]}],)"
            R"("permissions":["classes.read","classes.write"],"audit":"required",)"
            R"("offline":"queued","sync":"outbox",)"
            R"("acceptanceCriteria":["Une classe créée apparaît dans la liste."]})");
  contract.dataPort = "";
  // An empty data port removes the key from the output rather than writing an empty string.
  EXPECT_FALSE(toJson(contract).contains("dataPort"));
}

}  // namespace screens_test
}  // namespace vantrel
