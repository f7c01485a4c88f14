/*
 * Builds and owns everything one running program needs, and hands out the facades and lower parts
 * by reference. Application::Parts holds the local values, offline store, export folder, HTTP
 * client and account session as plain members. It then creates the workspace store, the
 * workstation parts, the sync state, the work context and the facades on the heap, each built on
 * those before it. The store's listeners and the student import forward their notifications to the
 * event sink. The accessors return references into Parts that stay valid as long as the
 * Application does.
 */
#include "application.h"

#include "account_facade.h"
#include "api/api_client.h"
#include "api/http_transport.h"
#include "attendance_facade.h"
#include "classes_facade.h"
#include "export_files.h"
#include "finance_facade.h"
#include "grades_facade.h"
#include "grading_facade.h"
#include "onboarding_facade.h"
#include "posts_facade.h"
#include "routes_facade.h"
#include "school_settings_facade.h"
#include "schools_facade.h"
#include "screen_data_facade.h"
#include "session/account_session.h"
#include "session/school_preparation.h"
#include "shell/work_context_store.h"
#include "shell_facade.h"
#include "store/local_values.h"
#include "store/offline_state_store.h"
#include "student_import_facade.h"
#include "students_facade.h"
#include "support/clock.h"
#include "support/random.h"
#include "sync/app_sync_state.h"
#include "sync/retry_timer.h"
#include "sync/sync_events.h"
#include "sync/workspace_store.h"
#include "sync_facade.h"
#include "tariffs_facade.h"
#include "teaching_facade.h"
#include "workstation/device_assignment.h"
#include "workstation/workstation_account.h"
#include "workstation/workstation_posts.h"
#include "workstation/workstation_roles.h"
#include "workstation/workstation_schools.h"
#include "workstation/workstation_shared.h"
#include "years_facade.h"

namespace vantrel {
namespace {

// The workstation's parts, built on the account session and the workspace store.
struct WorkstationParts {
  // Members are initialized in declaration order, not in the order of this list. Each later part
  // takes references to earlier ones, so reordering the fields below would hand a part an object
  // not yet constructed.
  explicit WorkstationParts(WorkstationDependencies dependencies)
      : shared(dependencies),
        deviceAssignment(shared),
        account(shared),
        posts(shared, deviceAssignment),
        roles(shared),
        schools(shared, account, deviceAssignment) {}

  // Declared first because every other part's constructor receives it.
  WorkstationShared shared;
  DeviceAssignment deviceAssignment;
  WorkstationAccount account;
  WorkstationPosts posts;
  WorkstationRoles roles;
  // Declared last because it takes both account and deviceAssignment.
  WorkstationSchools schools;
};

// The facades, over the parts.
struct Facades {
  // The facades hold references to the parts they are given and own none of them. Several take a
  // braced parts struct that is copied into the facade.
  Facades(AccountSession& session, WorkspaceStore& store, OfflineStateStore& offline,
          LocalValues& values, const Clock& clock, RandomSource& random, WorkstationParts& ws,
          AppSyncState& syncState, WorkContextStore& workContext, const ExportFiles& exportFiles,
          StudentImportNotices importNotices)
      : account(session, ws.account),
        schools({session, store, offline, ws.shared, ws.account, ws.schools}),
        onboarding({session, store, values, ws.shared, ws.account, ws.schools, clock, random}),
        schoolSettings(session, store, random),
        posts({store, ws.posts, ws.deviceAssignment, ws.roles}),
        years({session, store, workContext, clock, random}),
        grading({session, store, workContext, random}),
        classes({session, store, workContext, random}),
        teaching({session, store, workContext, clock, random}),
        tariffs({session, store, workContext, random}),
        students({session, store, workContext, clock, random}),
        studentImport(
            {session, store, workContext, clock, random, exportFiles, std::move(importNotices)}),
        finance({session, store, workContext, random}),
        attendance({session, store, workContext, clock, random}),
        grades({session, store, workContext, clock, random}),
        sync(store, syncState),
        shell({session, store, ws.shared, workContext, sync}),
        routes(ws.shared, workContext),
        screenData(session, store, workContext, ws.posts) {}

  AccountFacade account;
  SchoolsFacade schools;
  OnboardingFacade onboarding;
  SchoolSettingsFacade schoolSettings;
  PostsFacade posts;
  YearsFacade years;
  GradingFacade grading;
  ClassesFacade classes;
  TeachingFacade teaching;
  TariffsFacade tariffs;
  StudentsFacade students;
  StudentImportFacade studentImport;
  FinanceFacade finance;
  AttendanceFacade attendance;
  GradesFacade grades;
  // Declared before shell because shell's parts include a reference to this facade, which must
  // already be constructed.
  SyncFacade sync;
  ShellFacade shell;
  RoutesFacade routes;
  ScreenDataFacade screenData;
};

}  // namespace

struct Application::Parts {
  // The initializers follow the declaration order of the fields: clock and random exist before
  // offline and exportFiles use them, and transport exists before client. The export folder is a
  // subfolder of the data folder, for example "data" becomes "data/exports".
  Parts(ApplicationOptions options, EventSink sink)
      : onEvent(std::move(sink)),
        localValues(options.dataFolder),
        offline(options.dataFolder, clock),
        exportFiles(options.dataFolder / "exports", random),
        client(transport, options.serviceUrl),
        session(
            {client, localValues, sessionValues, clock, random,
             DeviceDescriptor{
                 .deviceId = "", .deviceName = options.deviceName, .platform = options.platform}}) {
    // Built in the body, after every plain member, so it can take references to all of them.
    // Holding it in a unique_ptr lets the destructor choose when it goes.
    store = std::make_unique<WorkspaceStore>(
        WorkspaceStore::Dependencies{offline, localValues, session, clock, random, retryTimer});
    // Both callbacks capture `this`, so they depend on Parts outliving the store. The destructor
    // ensures this by resetting the store before any plain member is destroyed. An empty sink
    // makes each notification a no-op.
    store->addListener(SyncListener{
        .syncState =
            [this](const SyncStateEvent& event) {
              if (onEvent) onEvent("vantrel-sync-state", toJson(event));
            },
        .dataChanged =
            [this](const std::string& scope) {
              // The scope names the area whose data changed, so a listener can refresh only that
              // area.
              if (onEvent) onEvent("vantrel:data-changed", Json{{"scope", scope}});
            },
    });
    // Needs the store, so it is created only after `store` is set. `waiter` is default-constructed
    // before the body runs.
    workstation = std::make_unique<WorkstationParts>(
        WorkstationDependencies{session, *store, localValues, clock, random, waiter});
    syncState = std::make_unique<AppSyncState>(*store);
    workContext = std::make_unique<WorkContextStore>(localValues, *store);
    // Created last because the facades take references to every part above. studentImportNotices()
    // is called here, and its callbacks also capture `this`.
    facades = std::make_unique<Facades>(session, *store, offline, localValues, clock, random,
                                        *workstation, *syncState, *workContext, exportFiles,
                                        studentImportNotices());
  }

  // The import's progress and its one change of the pupils, as notifications of the core.
  StudentImportNotices studentImportNotices() {
    // Progress is reported as counts, for example the third of forty pupils sends {"done": 3,
    // "total": 40}.
    return StudentImportNotices{
        .progress =
            [this](size_t done, size_t total) {
              if (onEvent) {
                onEvent("vantrel:student-import-progress", Json{{"done", done}, {"total", total}});
              }
            },
        .studentsChanged =
            [this] {
              // Uses the same event name as the store's data changes, with scope "students", so
              // the interface handles an import like any other change to the pupils.
              if (onEvent) onEvent("vantrel:data-changed", Json{{"scope", "students"}});
            },
    };
  }

  // The store's background thread calls its listeners (the workstation's shared state's, the
  // sync state's and the one above) until the store is gone, and the sync state's listener
  // does not unregister: the workstation goes first (it unlinks itself), then the store, and
  // only then the sync state. Everything the store uses is declared before it and outlives it.
  ~Parts() {
    // The facades go first because they hold references to every other part.
    facades.reset();
    workContext.reset();
    workstation.reset();
    store.reset();
    syncState.reset();
  }

  // Once the destructor's body ends, the plain members are destroyed in reverse declaration order.
  // The session, client and transport therefore outlive every heap part, and onEvent is destroyed
  // last, after everything that could call it.
  EventSink onEvent;
  SystemClock clock;
  SystemRandom random;
  LocalValues localValues;
  SessionValues sessionValues;
  OfflineStateStore offline;
  ExportFiles exportFiles;
  HttpTransport transport;
  ApiClient client;
  AccountSession session;
  ThreadRetryTimer retryTimer;
  // A pointer, unlike the members above, so that it can be built in the constructor's body and
  // destroyed at a chosen point in ~Parts.
  std::unique_ptr<WorkspaceStore> store;
  SleepingPreparationWaiter waiter;
  std::unique_ptr<WorkstationParts> workstation;
  std::unique_ptr<AppSyncState> syncState;
  std::unique_ptr<WorkContextStore> workContext;
  std::unique_ptr<Facades> facades;
};

// The options are moved into Parts and are not kept by the Application itself.
Application::Application(ApplicationOptions options, EventSink onEvent)
    : parts_(std::make_unique<Parts>(std::move(options), std::move(onEvent))) {}

// Defined here, where Parts is a complete type, because destroying a unique_ptr needs the type's
// full definition.
Application::~Application() = default;

// Each accessor returns a reference into the facades built once in Parts. Calling one constructs
// nothing.
AccountFacade& Application::account() {
  return parts_->facades->account;
}
SchoolsFacade& Application::schools() {
  return parts_->facades->schools;
}
OnboardingFacade& Application::onboarding() {
  return parts_->facades->onboarding;
}
SchoolSettingsFacade& Application::schoolSettings() {
  return parts_->facades->schoolSettings;
}
PostsFacade& Application::posts() {
  return parts_->facades->posts;
}
TeachingFacade& Application::teaching() {
  return parts_->facades->teaching;
}
YearsFacade& Application::years() {
  return parts_->facades->years;
}
GradingFacade& Application::grading() {
  return parts_->facades->grading;
}
ClassesFacade& Application::classes() {
  return parts_->facades->classes;
}
TariffsFacade& Application::tariffs() {
  return parts_->facades->tariffs;
}
StudentsFacade& Application::students() {
  return parts_->facades->students;
}
StudentImportFacade& Application::studentImport() {
  return parts_->facades->studentImport;
}
FinanceFacade& Application::finance() {
  return parts_->facades->finance;
}
AttendanceFacade& Application::attendance() {
  return parts_->facades->attendance;
}

GradesFacade& Application::grades() {
  return parts_->facades->grades;
}
ShellFacade& Application::shell() {
  return parts_->facades->shell;
}
SyncFacade& Application::sync() {
  return parts_->facades->sync;
}
RoutesFacade& Application::routes() {
  return parts_->facades->routes;
}
ScreenDataFacade& Application::screenData() {
  return parts_->facades->screenData;
}
const ExportFiles& Application::exportFiles() {
  return parts_->exportFiles;
}

AccountSession& Application::session() {
  return parts_->session;
}
WorkspaceStore& Application::workspace() {
  // The pointer is set in the Parts constructor and reset only by its destructor, so dereferencing
  // it is valid for the Application's whole lifetime.
  return *parts_->store;
}
AppSyncState& Application::syncState() {
  return *parts_->syncState;
}
WorkContextStore& Application::workContext() {
  return *parts_->workContext;
}
const Clock& Application::clock() {
  return parts_->clock;
}
LocalValues& Application::localValues() {
  return parts_->localValues;
}
RandomSource& Application::random() {
  return parts_->random;
}
OfflineStateStore& Application::offlineStates() {
  return parts_->offline;
}

}  // namespace vantrel
