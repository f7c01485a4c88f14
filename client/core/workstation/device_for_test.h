#pragma once
// One device of a workstation test on a data folder it is given (kept when the device goes,
// so that another launch of the program can take it up): values, service client, session,
// store and workstation, with a transport that can be cut off from the service. Test
// executables only.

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
#include "workstation/workstation.h"

namespace vantrel {

// The real transport, unless the device is cut off.
class CutOffTransportForTest final : public Transport {
 public:
  HttpResponse send(const HttpRequest& request) override {
    if (offline) throw NetworkError("Service injoignable.", "cut off for the test");
    return inner_.send(request);
  }
  std::atomic<bool> offline{false};

 private:
  HttpTransport inner_;
};

class NoWaitForTest final : public PreparationWaiter {
 public:
  void waitMillis(int64_t) override {}
};

struct DeviceForTest {
  DeviceForTest(const std::string& baseUrl, const std::filesystem::path& dataFolder)
      : folder(dataFolder),
        offline(folder, clock),
        values(folder),
        client(transport, baseUrl),
        session({client, values, processValues, clock, random, {.deviceName = "Vantrel Web"}}),
        store({offline, values, session, clock, random, timer}),
        workstation({session, store, values, clock, random, waiter}) {}
  ~DeviceForTest() { store.waitForBackgroundSync(); }

  // The account's school list item of `schoolId`.
  Json choiceOf(const std::string& schoolId) {
    for (const Json& choice : workstation.refreshRemoteSchools()) {
      if (choice.value("schoolId", "") == schoolId) return choice;
    }
    throw std::runtime_error("school not listed: " + schoolId);
  }
  std::string postId(const std::string& label) const {
    for (const PostSummary& post : workstation.postSummaries(false)) {
      if (post.label == label) return post.id;
    }
    return "";
  }

  std::filesystem::path folder;
  SystemClock clock;
  OfflineStateStore offline;
  LocalValues values;
  SessionValues processValues;
  CutOffTransportForTest transport;
  ApiClient client;
  SystemRandom random;
  ManualRetryTimerForTest timer;
  NoWaitForTest waiter;
  AccountSession session;
  WorkspaceStore store;
  Workstation workstation;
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
