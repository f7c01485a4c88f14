#pragma once
// The application: everything the core holds for one running program, built once from its
// data folder and the service's address, and the typed API the interface, the desktop window
// and the tests use — one facade per area (client/app/<area>_facade.h: plain structs in and
// out, every rule, message and piece of data below them). The RPC methods (host/rpc/) only
// decode a request, call a facade and encode its answer.
//
// Owns, in this order of construction: the persistent values and the process values, the
// account's offline state store, the export files' folder, the service client (HTTP transport), the
// account session, the workspace store with its retry timer, the workstation's parts, the app sync
// state, the work context, then the facades. Notifications of the core are passed to `onEvent` as
// ("vantrel-sync-state", detail) and
// ("vantrel:data-changed", {"scope": …}), from the core's threads, and while pupils are imported
// as ("vantrel:student-import-progress", {"done", "total"}), from the importing thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/json.h"

namespace vantrel {

class AccountFacade;
class AccountSession;
class AttendanceFacade;
class ClassesFacade;
class FinanceFacade;
class AppSyncState;
class ExportFiles;
class Clock;
class GradesFacade;
class GradingFacade;
class LocalValues;
class OfflineStateStore;
class OnboardingFacade;
class PostsFacade;
class RandomSource;
class RoutesFacade;
class ScreenDataFacade;
class SchoolSettingsFacade;
class SchoolsFacade;
class ShellFacade;
class StudentImportFacade;
class StudentsFacade;
class SyncFacade;
class TariffsFacade;
class TeachingFacade;
class WorkContextStore;
class WorkspaceStore;
class YearsFacade;

struct ApplicationOptions {
  std::filesystem::path dataFolder;
  std::string serviceUrl;  // the service's base address (see normalizeBaseUrl)
  // "Vantrel Web" and "web" unless the host says otherwise (sent with sign-in).
  std::string deviceName = "Vantrel Web";
  std::string platform;
};

class Application {
 public:
  using EventSink = std::function<void(const std::string& event, const Json& data)>;

  // Raises UserError when the data folder cannot be used.
  Application(ApplicationOptions options, EventSink onEvent);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // --- the typed API, one facade per area
  AccountFacade& account();
  SchoolsFacade& schools();
  OnboardingFacade& onboarding();
  SchoolSettingsFacade& schoolSettings();
  PostsFacade& posts();  // posts and roles
  YearsFacade& years();
  GradingFacade& grading();
  ClassesFacade& classes();              // classes and programs
  TeachingFacade& teaching();            // teachers, subjects, courses, school timetable
  TariffsFacade& tariffs();              // class tariffs
  StudentsFacade& students();            // pupils, guardians, enrollments
  StudentImportFacade& studentImport();  // pupils imported from a spreadsheet
  FinanceFacade& finance();              // fee plans, optional fees, registration register
  AttendanceFacade& attendance();        // attendance sheets, incidents, a pupil's school life
  GradesFacade& grades();                // evaluations, grade sheets, their review and course locks
  ShellFacade& shell();                  // app state, school and work context, search
  SyncFacade& sync();
  RoutesFacade& routes();            // routes and screens
  ScreenDataFacade& screenData();    // settings cards, abilities, list pages and exports, drafts
  const ExportFiles& exportFiles();  // export datasets written as files to download

  // --- the parts below the facades, for the desktop window and the tests
  AccountSession& session();
  WorkspaceStore& workspace();
  AppSyncState& syncState();
  WorkContextStore& workContext();
  const Clock& clock();
  LocalValues& localValues();
  RandomSource& random();
  // The account databases (for setting a damaged one aside).
  OfflineStateStore& offlineStates();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace vantrel
