#include "application.h"

#include "api/api_client.h"
#include "api/http_transport.h"
#include "session/account_session.h"
#include "session/school_preparation.h"
#include "shell/work_context_store.h"
#include "store/local_values.h"
#include "store/offline_state_store.h"
#include "support/clock.h"
#include "support/random.h"
#include "sync/app_sync_state.h"
#include "sync/retry_timer.h"
#include "sync/sync_events.h"
#include "sync/workspace_store.h"
#include "workstation/device_assignment.h"
#include "workstation/workstation_account.h"
#include "workstation/workstation_posts.h"
#include "workstation/workstation_roles.h"
#include "workstation/workstation_schools.h"
#include "workstation/workstation_shared.h"

namespace vantrel {

struct Application::Parts {
  Parts(ApplicationOptions options, EventSink sink)
      : onEvent(std::move(sink)),
        localValues(options.dataFolder),
        offline(options.dataFolder, clock),
        client(transport, options.serviceUrl),
        session(
            {client, localValues, sessionValues, clock, random,
             DeviceDescriptor{
                 .deviceId = "", .deviceName = options.deviceName, .platform = options.platform}}) {
    store = std::make_unique<WorkspaceStore>(
        WorkspaceStore::Dependencies{offline, localValues, session, clock, random, retryTimer});
    store->addListener(SyncListener{
        .syncState =
            [this](const SyncStateEvent& event) {
              if (onEvent) onEvent("vantrel-sync-state", toJson(event));
            },
        .dataChanged =
            [this](const std::string& scope) {
              if (onEvent) onEvent("vantrel:data-changed", Json{{"scope", scope}});
            },
    });
    workstation = std::make_unique<WorkstationShared>(
        WorkstationDependencies{session, *store, localValues, clock, random, waiter});
    deviceAssignment = std::make_unique<DeviceAssignment>(*workstation);
    account = std::make_unique<WorkstationAccount>(*workstation);
    posts = std::make_unique<WorkstationPosts>(*workstation, *deviceAssignment);
    roles = std::make_unique<WorkstationRoles>(*workstation);
    schools = std::make_unique<WorkstationSchools>(*workstation, *account, *deviceAssignment);
    syncState = std::make_unique<AppSyncState>(*store);
    workContext = std::make_unique<WorkContextStore>(localValues, *store);
  }

  // The store's background thread calls its listeners (the workstation's shared state's, the sync
  // state's and the one above) until the store is gone, and the sync state's listener does not
  // unregister: the workstation goes first (it unlinks itself), then the store, and only
  // then the sync state. Everything the store uses is declared before it and outlives it.
  ~Parts() {
    workContext.reset();
    schools.reset();
    roles.reset();
    posts.reset();
    account.reset();
    deviceAssignment.reset();
    workstation.reset();
    store.reset();
    syncState.reset();
  }

  EventSink onEvent;
  SystemClock clock;
  SystemRandom random;
  LocalValues localValues;
  SessionValues sessionValues;
  OfflineStateStore offline;
  HttpTransport transport;
  ApiClient client;
  AccountSession session;
  ThreadRetryTimer retryTimer;
  std::unique_ptr<WorkspaceStore> store;
  SleepingPreparationWaiter waiter;
  std::unique_ptr<WorkstationShared> workstation;
  std::unique_ptr<DeviceAssignment> deviceAssignment;
  std::unique_ptr<WorkstationAccount> account;
  std::unique_ptr<WorkstationPosts> posts;
  std::unique_ptr<WorkstationRoles> roles;
  std::unique_ptr<WorkstationSchools> schools;
  std::unique_ptr<AppSyncState> syncState;
  std::unique_ptr<WorkContextStore> workContext;
};

Application::Application(ApplicationOptions options, EventSink onEvent)
    : parts_(std::make_unique<Parts>(std::move(options), std::move(onEvent))) {}

Application::~Application() = default;

AccountSession& Application::session() {
  return parts_->session;
}
WorkspaceStore& Application::workspace() {
  return *parts_->store;
}
WorkstationShared& Application::workstation() {
  return *parts_->workstation;
}
WorkstationAccount& Application::account() {
  return *parts_->account;
}
WorkstationSchools& Application::schools() {
  return *parts_->schools;
}
WorkstationPosts& Application::posts() {
  return *parts_->posts;
}
DeviceAssignment& Application::deviceAssignment() {
  return *parts_->deviceAssignment;
}
WorkstationRoles& Application::roles() {
  return *parts_->roles;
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
