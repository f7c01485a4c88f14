#pragma once
// The application: everything the core holds for one running program, built once from its
// data folder and the service's address. The interface reaches it through the RPC methods
// (host/rpc/), the desktop window and the tests call it directly.
//
// Owns, in this order of construction: the persistent values and the process values, the
// account's offline state store, the service client (HTTP transport), the account session,
// the workspace store with its retry timer, the workstation, the app sync state and the
// work context.
// Notifications of the core are passed to `onEvent` as ("vantrel-sync-state", detail) and
// ("vantrel:data-changed", {"scope": …}), from the core's threads.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/json.h"

namespace vantrel {

class AccountSession;
class LocalValues;
class Clock;
class OfflineStateStore;
class RandomSource;
class AppSyncState;
class WorkContextStore;
class WorkspaceStore;
class DeviceAssignment;
class WorkstationAccount;
class WorkstationPosts;
class WorkstationRoles;
class WorkstationSchools;
class WorkstationShared;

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

  AccountSession& session();
  WorkspaceStore& workspace();
  // The workstation's parts (workstation/workstation_shared.h): its shared state, and one part
  // per concern.
  WorkstationShared& workstation();
  WorkstationAccount& account();
  WorkstationSchools& schools();
  WorkstationPosts& posts();
  DeviceAssignment& deviceAssignment();
  WorkstationRoles& roles();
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
