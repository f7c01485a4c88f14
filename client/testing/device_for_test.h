#pragma once
// One device of a workstation test on a data folder it is given (kept when the device goes,
// so that another launch of the program can take it up, unless asked otherwise): its clock,
// values, service client, session, store and the workstation's parts, with a transport that can be
// cut off from the service and records what was sent. Test executables only.

#include <atomic>
#include <filesystem>
#include <string>

#include "api/http_transport.h"
#include "api/transport.h"
#include "session/account_session.h"
#include "store/local_values.h"
#include "store/offline_state_store.h"
#include "support/clock.h"
#include "support/random.h"
#include "sync/retry_timer.h"
#include "sync/workspace_store.h"
#include "testing/loopback_service.h"
#include "workstation/device_assignment.h"
#include "workstation/workstation_account.h"
#include "workstation/workstation_posts.h"
#include "workstation/workstation_roles.h"
#include "workstation/workstation_schools.h"
#include "workstation/workstation_shared.h"

namespace vantrel {

// The real transport, unless the device is cut off, or the service refuses its pushes.
class CutOffTransportForTest final : public Transport {
 public:
  HttpResponse send(const HttpRequest& request) override {
    if (offline) throw NetworkError("Service injoignable.", "cut off for the test");
    if (refusePushes && request.url.find("/sync/push") != std::string::npos) {
      return HttpResponse{
          503, "", {}, R"({"error":{"code":"unavailable","message":"Indisponible."}})"};
    }
    return inner_.send(request);
  }
  std::atomic<bool> offline{false};
  std::atomic<bool> refusePushes{false};

 private:
  HttpTransport inner_;
};

class NoWaitForTest final : public PreparationWaiter {
 public:
  void waitMillis(int64_t) override {}
};

struct DeviceForTest {
  // With `removeFolder`, the folder goes with the device, once its background work is done.
  DeviceForTest(const std::string& baseUrl, const std::filesystem::path& dataFolder,
                bool removeFolder = false)
      : folder(dataFolder),
        removeFolder(removeFolder),
        offline(folder, clock),
        values(folder),
        recording(transport),
        client(recording, baseUrl),
        session({client, values, processValues, clock, random, {.deviceName = "Vantrel Web"}}),
        store({offline, values, session, clock, random, timer}),
        workstation({session, store, values, clock, random, waiter}),
        deviceAssignment(workstation),
        account(workstation),
        posts(workstation, deviceAssignment),
        roles(workstation),
        schools(workstation, account, deviceAssignment) {}
  ~DeviceForTest() {
    store.waitForBackgroundSync();
    if (removeFolder) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  }

  // The account's school list item of `schoolId`.
  Json choiceOf(const std::string& schoolId) {
    for (const Json& choice : account.refreshRemoteSchools()) {
      if (choice.value("schoolId", "") == schoolId) return choice;
    }
    throw std::runtime_error("school not listed: " + schoolId);
  }
  // The record of the post with this label (its own, else its role's), or null.
  RecordPtr post(const std::string& label) const {
    for (const PostSummary& summary : posts.postSummaries(false)) {
      if (summary.label == label) return store.record("post_account", summary.id);
    }
    return nullptr;
  }
  std::string postId(const std::string& label) const {
    RecordPtr record = post(label);
    return record ? std::string(record->entityId()) : std::string();
  }
  Json data(const std::string& type, const std::string& id) const {
    RecordPtr record = store.record(type, id);
    return record ? record->parsedData() : Json();
  }
  // Whether a request to an address holding `path` was sent.
  bool requested(const std::string& path) const {
    for (const HttpRequest& request : recording.requests()) {
      if (request.url.find(path) != std::string::npos) return true;
    }
    return false;
  }

  std::filesystem::path folder;
  const bool removeFolder;
  ShiftedClockForTest clock;
  OfflineStateStore offline;
  LocalValues values;
  SessionValues processValues;
  CutOffTransportForTest transport;
  RecordingTransportForTest recording;
  ApiClient client;
  SystemRandom random;
  ManualRetryTimerForTest timer;
  NoWaitForTest waiter;
  AccountSession session;
  WorkspaceStore store;
  WorkstationShared workstation;  // the parts' shared state; its state() is what screens show
  DeviceAssignment deviceAssignment;
  WorkstationAccount account;
  WorkstationPosts posts;
  WorkstationRoles roles;
  WorkstationSchools schools;
};

template <typename Call>
std::string messageOf(Call call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

}  // namespace vantrel
