// The sync engine against the real service on loopback: devices of one school that share
// changes, work offline, meet conflicts and rejections, and lose neither edits nor answers.
// A transport that fails on cue stands between a device and the service for the fault cases.

#include "sync/workspace_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "support/child_process_for_test.h"
#include "sync/app_sync_state.h"
#include "sync/fixed_session_for_test.h"
#include "sync/local_copy_summary.h"
#include "sync/sync_errors.h"
#include "testing/loopback_service.h"

namespace vantrel {
namespace workspace_store_test {

namespace fs = std::filesystem;

// Passes requests to the real transport unless told to fail: no answer at all, an answer
// lost after the service handled the request, a status of its own, or a rewritten answer.
class FaultyTransport final : public Transport {
 public:
  explicit FaultyTransport(Transport& inner) : inner_(inner) {}

  HttpResponse send(const HttpRequest& request) override {
    Fault fault;
    std::function<void(const HttpRequest&)> before;
    {
      std::lock_guard lock(mutex_);
      if (!faults_.empty() && matches(faults_.front(), request)) {
        fault = faults_.front();
        if (!fault.always) faults_.erase(faults_.begin());
      }
      before = beforeSend_;
    }
    if (before) before(request);
    switch (fault.kind) {
      case Fault::kNone:
        return inner_.send(request);
      case Fault::kUnreachable:
        throw NetworkError("Service injoignable.", "injected");
      case Fault::kAnswerLost:
        inner_.send(request);
        throw NetworkError("Service injoignable.", "injected after delivery");
      case Fault::kStatus:
        return HttpResponse{fault.status, "", {}, fault.body};
    }
    return inner_.send(request);
  }

  struct Fault {
    enum Kind { kNone, kUnreachable, kAnswerLost, kStatus } kind = kNone;
    std::string path;  // part of the address to match; empty: every request
    int status = 0;
    std::string body;
    bool always = false;
  };
  void add(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
  }
  void heal() {
    std::lock_guard lock(mutex_);
    faults_.clear();
  }
  void beforeSend(std::function<void(const HttpRequest&)> hook) {
    std::lock_guard lock(mutex_);
    beforeSend_ = std::move(hook);
  }

 private:
  static bool matches(const Fault& fault, const HttpRequest& request) {
    return fault.path.empty() || request.url.find(fault.path) != std::string::npos;
  }

  Transport& inner_;
  std::mutex mutex_;
  std::vector<Fault> faults_;
  std::function<void(const HttpRequest&)> beforeSend_;
};

// One device of the school: its own folder, store, service client and timer.
struct Device {
  // `fresh`: start from an empty folder (else reopen what an earlier device left there).
  Device(const std::string& baseUrl, const std::string& email, const std::string& deviceId,
         const Clock& clock, bool fresh = true)
      : folder(fs::temp_directory_path() /
               ("vantrel-sync-" + std::to_string(getpid()) + "-" + deviceId)),
        offline((fresh ? fs::remove_all(folder) : 0, folder), clock),
        values(folder),
        faults(transport),
        client(faults, baseUrl) {
    Json session = client.login(email, "motdepasse-sûr", {.deviceId = deviceId});
    accessToken = session["accessToken"].get<std::string>();
    client.setAccessToken(accessToken);
    account = std::make_unique<FixedSessionForTest>(
        client, session["account"]["accountId"].get<std::string>());
    store = std::make_unique<WorkspaceStore>(
        WorkspaceStore::Dependencies{offline, values, *account, clock, random, timer});
  }
  ~Device() {
    store.reset();
    if (!keepFolder) fs::remove_all(folder);
  }

  // The record's data as this device sees it, or null.
  Json data(const std::string& type, const std::string& id) const {
    RecordPtr record = store->record(type, id);
    return record ? Json::parse(record->data()) : Json();
  }

  fs::path folder;
  OfflineStateStore offline;
  LocalValues values;
  HttpTransport transport;
  FaultyTransport faults;
  ApiClient client;
  SystemRandom random;
  ManualRetryTimerForTest timer;
  std::string accessToken;
  std::unique_ptr<FixedSessionForTest> account;
  std::unique_ptr<WorkspaceStore> store;
  bool keepFolder = false;
};

class WorkspaceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HttpTransport transport;
    ApiClient client(transport, service_.baseUrl());
    Json session = client.registerAccount({.firstName = "Aïcha",
                                           .lastName = "HOUNKPÈ",
                                           .email = "direction@ecole.bj",
                                           .password = "motdepasse-sûr",
                                           .displayName = ""},
                                          {.deviceId = "setup"});
    client.setAccessToken(session["accessToken"].get<std::string>());
    school_ = client.createSchool("CEG Les Lauriers", "Cotonou", "BJ")["school"]["schoolId"];
  }

  std::unique_ptr<Device> device(const std::string& name, bool fresh = true) {
    return std::make_unique<Device>(service_.baseUrl(), "direction@ecole.bj", name, clock_, fresh);
  }

  // The service's record as a fresh pull shows it.
  Json serviceRecord(Device& device, const std::string& type, const std::string& id) {
    Json found;
    const Json page = device.client.pull(school_, 0, 1000);
    for (const auto& change : page["changes"]) {
      if (change["entityType"] == type && change["entityId"] == id) found = change;
    }
    return found;
  }

  LoopbackServiceForTest service_;
  ManualClockForTest clock_{1796000000000};  // 2026-11-30
  std::string school_;
};

TEST_F(WorkspaceStoreTest, TwoDevicesShareChangesAndSettleConflictsEitherWay) {
  auto office = device("office");
  auto desk = device("desk");
  office->store->openSchool(school_);
  desk->store->openSchool(school_);

  office->store->upsert("class", "c1", {{"name", "6e A"}});
  office->store->waitForBackgroundSync();
  desk->store->flushPending();
  EXPECT_EQ(desk->data("class", "c1"), Json({{"name", "6e A"}}));

  // Both edit the class; the desk, second, meets a conflict.
  desk->store->setOnline(false);
  office->store->upsert("class", "c1", {{"name", "6e A (office)"}});
  office->store->waitForBackgroundSync();
  desk->store->upsert("class", "c1", {{"name", "6e A (desk)"}});
  desk->store->setOnline(true);
  desk->store->waitForBackgroundSync();
  ASSERT_EQ(desk->store->conflicts().size(), 1u);
  const Conflict conflict = desk->store->conflicts()[0];
  EXPECT_EQ(conflict.serverVersion, 2);
  EXPECT_EQ(conflict.serverPayload, Json({{"name", "6e A (office)"}}));
  EXPECT_EQ(conflict.localPayload, Json({{"name", "6e A (desk)"}}));
  EXPECT_EQ(desk->store->counters().lastSyncError,
            "Une modification doit être vérifiée avant son envoi.");

  // keep_local sends the desk's data again on the service's version.
  desk->store->resolveConflict(conflict.id, "keep_local");
  EXPECT_TRUE(desk->store->conflicts().empty());
  EXPECT_EQ(serviceRecord(*desk, "class", "c1")["data"], Json({{"name", "6e A (desk)"}}));
  EXPECT_EQ(serviceRecord(*desk, "class", "c1")["version"], 3);
  office->store->flushPending();
  EXPECT_EQ(office->data("class", "c1"), Json({{"name", "6e A (desk)"}}));

  // keep_server takes the service's record and drops the local edit.
  office->store->upsert("class", "c1", {{"name", "6e A bis"}});
  office->store->waitForBackgroundSync();
  desk->store->setOnline(false);
  desk->store->upsert("class", "c1", {{"name", "6e A ter"}});
  desk->store->setOnline(true);
  desk->store->waitForBackgroundSync();
  ASSERT_EQ(desk->store->conflicts().size(), 1u);
  desk->store->resolveConflict(desk->store->conflicts()[0].id, "keep_server");
  EXPECT_EQ(desk->data("class", "c1"), Json({{"name", "6e A bis"}}));
  EXPECT_EQ(desk->store->counters().pending, 0);
  EXPECT_THROW(desk->store->resolveConflict(conflict.id, "keep_server"), UserError);
}

TEST_F(WorkspaceStoreTest, OfflineChangesShowAtOnceMergeAndAllArriveOnReconnection) {
  auto office = device("office");
  office->store->openSchool(school_);
  std::vector<SyncStateEvent> events;
  std::vector<std::string> changedScopes;
  office->store->addListener({[&](const SyncStateEvent& event) { events.push_back(event); },
                              [&](const std::string& scope) { changedScopes.push_back(scope); }});

  office->store->setOnline(false);
  for (const char* name : {"CM1", "CM1 A", "CM1 Alpha"})
    office->store->upsert("class", "c1", {{"name", name}});
  office->store->upsert("class", "c2", {{"name", "CM2"}});
  office->store->remove("class", "c2");  // never sent: simply forgotten
  EXPECT_EQ(changedScopes, std::vector<std::string>{});
  // A change many screens show tells them to reload.
  office->store->mutate(
      {{.entityType = "student", .entityId = "s1", .data = {{"lastName", "ADJOVI"}}}}, "students");
  EXPECT_EQ(changedScopes, std::vector<std::string>{"students"});

  EXPECT_EQ(office->data("class", "c1"), Json({{"name", "CM1 Alpha"}}));
  EXPECT_EQ(office->store->record("class", "c2"), nullptr);
  EXPECT_EQ(office->store->counters().pending, 2);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().pending, 2);
  EXPECT_FALSE(events.back().online);

  office->store->setOnline(true);
  office->store->waitForBackgroundSync();
  EXPECT_EQ(office->store->counters().pending, 0);
  EXPECT_EQ(office->store->counters().lastSyncError, std::nullopt);
  const Json changes = office->client.pull(school_, 0, 100)["changes"];
  ASSERT_EQ(changes.size(), 2u);  // one mutation per record, the cancelled creation never sent
  EXPECT_EQ(changes[0]["data"], Json({{"name", "CM1 Alpha"}}));
  EXPECT_EQ(office->store->record("class", "c1")->version(), 1);

  // What was stored survives a restart of the device.
  const auto stored = office->offline.read(office->account->accountId(), school_);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->outbox.empty());
  EXPECT_EQ(stored->records.find("class", "c1")->version(), 1);
}

// A page's edit and the background flush change the state from two threads: a notification
// computed first must not be delivered after one computed later, or the screens keep showing a
// state that is over (a sync card stuck on "À synchroniser" after the flush ended).
TEST_F(WorkspaceStoreTest, TheLastNotificationDescribesTheLatestState) {
  auto office = device("office");
  office->store->openSchool(school_);
  office->store->setOnline(false);  // no flush in between

  std::mutex mutex;
  std::condition_variable changed;
  bool firstInListener = false;
  std::vector<int> delivered;  // pending counts, in the order their delivery ended
  office->store->addListener({[&](const SyncStateEvent& event) {
                                std::unique_lock lock(mutex);
                                if (event.pending == 1) {
                                  // The first edit's notification is slow to deliver; a second
                                  // edit's may not overtake it.
                                  firstInListener = true;
                                  changed.notify_all();
                                  changed.wait_for(lock, std::chrono::milliseconds(500),
                                                   [&] { return !delivered.empty(); });
                                }
                                delivered.push_back(event.pending);
                                changed.notify_all();
                              },
                              {}});

  std::thread first([&] { office->store->upsert("class", "c1", {{"name", "6e A"}}); });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return firstInListener; });
  }
  office->store->upsert("class", "c2", {{"name", "6e B"}});
  first.join();
  EXPECT_EQ(delivered, (std::vector<int>{1, 2}));
}

TEST_F(WorkspaceStoreTest, TheStatusScreenSynchronisesAndCountsWhatWasSent) {
  auto office = device("office");
  office->store->openSchool(school_);
  AppSyncState app(*office->store);
  app.setOnline(false);
  office->store->upsert("class", "c1", {{"name", "CM1"}});
  office->store->upsert("class", "c2", {{"name", "CM2"}});
  EXPECT_EQ(app.synchronizeNow(),
            "La connexion est indisponible. Les changements seront envoyés dès son retour.");
  EXPECT_EQ(syncLabel(app.snapshot()), "Hors connexion · 2 en attente");

  // Back online, the service does not answer at first: the changes wait.
  office->faults.add({.kind = FaultyTransport::Fault::kUnreachable, .path = "/sync/push"});
  app.setOnline(true);
  office->store->waitForBackgroundSync();
  EXPECT_EQ(app.snapshot().pendingSync, 2);
  EXPECT_EQ(app.synchronizeNow(), "2 mutation(s) envoyée(s).");
  EXPECT_EQ(app.snapshot().syncState, SyncState::kSynced);
  EXPECT_EQ(syncLabel(app.snapshot()), "Synchronisé");
}

TEST_F(WorkspaceStoreTest, FailedAttemptsRetryAfterFourEightSixteenUpTo256Seconds) {
  auto office = device("office");
  office->store->openSchool(school_);
  office->faults.add({.kind = FaultyTransport::Fault::kUnreachable, .always = true});
  office->store->upsert("class", "c1", {{"name", "CM1"}});
  office->store->waitForBackgroundSync();
  EXPECT_FALSE(office->store->online());  // seen unreachable until a success
  std::vector<int64_t> delays;
  for (int attempt = 0; attempt < 9; ++attempt) {
    ASSERT_TRUE(office->timer.pendingDelay());
    delays.push_back(*office->timer.pendingDelay() / 1000);
    if (attempt == 4) {  // a service error answer is retried too
      office->faults.heal();
      office->faults.add({.kind = FaultyTransport::Fault::kStatus,
                          .status = 503,
                          .body = R"({"message":"Maintenance"})",
                          .always = true});
    }
    office->timer.fire();
  }
  EXPECT_EQ(delays, (std::vector<int64_t>{4, 8, 16, 32, 64, 128, 256, 256, 256}));
  EXPECT_EQ(office->store->counters().lastSyncError, "Maintenance");

  office->faults.heal();
  office->timer.fire();
  EXPECT_EQ(office->timer.pendingDelay(), std::nullopt);
  EXPECT_EQ(office->store->counters().pending, 0);
  EXPECT_EQ(office->store->stateForTest()->retryAttempt, 0);
  EXPECT_TRUE(office->store->online());
}

TEST_F(WorkspaceStoreTest, OpeningFallsBackToTheLocalCopyOnlyWhenThatIsSafe) {
  auto office = device("office");
  office->store->openSchool(school_);
  office->store->upsert("class", "c1", {{"name", "CM1"}});
  office->store->waitForBackgroundSync();

  // A service error: the local copy opens, with the error kept.
  office->faults.add({.kind = FaultyTransport::Fault::kStatus,
                      .path = "/sync/bootstrap",
                      .status = 500,
                      .body = R"({"message":"Erreur interne"})"});
  WorkspacePtr workspace = office->store->openSchool(school_);
  EXPECT_TRUE(workspace->loadedFromSnapshot);
  EXPECT_EQ(office->data("class", "c1"), Json({{"name", "CM1"}}));
  EXPECT_EQ(office->store->counters().lastSyncError, "Erreur interne");

  // Refused access or a forced online open fail, local copy or not.
  for (int status : {401, 403, 426}) {
    office->faults.add({.kind = FaultyTransport::Fault::kStatus,
                        .path = "/sync/bootstrap",
                        .status = status,
                        .body = R"({"message":"Accès refusé","code":"forbidden"})"});
    EXPECT_THROW(office->store->openSchool(school_), VantrelApiError) << status;
  }
  office->faults.add({.kind = FaultyTransport::Fault::kUnreachable, .path = "/sync/bootstrap"});
  EXPECT_THROW(office->store->openSchool(school_, /*forceOnline=*/true), NetworkError);

  // A first open has no copy to fall back on.
  auto desk = device("desk");
  desk->faults.add({.kind = FaultyTransport::Fault::kUnreachable, .path = "/sync/bootstrap"});
  EXPECT_THROW(desk->store->openSchool(school_), NetworkError);
}

TEST_F(WorkspaceStoreTest, APostLockedSchoolOpensOnWhatChoosingAPostNeedsEvenOnANewDevice) {
  auto office = device("office");
  office->store->openSchool(school_);
  office->store->mutate(
      {{"class", "c1", "upsert", {{"name", "CM1"}}},
       {"post_account",
        "p1",
        "upsert",
        {{"label", "Secrétariat"}, {"roleKey", "administration"}, {"status", "active"}}}});
  office->store->waitForBackgroundSync();
  ASSERT_EQ(office->store->counters().pending, 0) << *office->store->counters().lastSyncError;

  for (auto* name : {"office", "new-desk"}) {
    auto device = name == std::string("office") ? std::move(office) : this->device(name);
    device->account->postsCleared = 0;  // the office's last pull was refused the same way
    WorkspacePtr workspace = device->store->openSchool(school_);
    EXPECT_TRUE(workspace->loadedFromSnapshot) << name;
    EXPECT_EQ(device->store->record("class", "c1"), nullptr) << name;
    EXPECT_EQ(device->account->postsCleared, 1) << name;
    if (name == std::string("office")) {
      EXPECT_NE(device->store->record("post_account", "p1"), nullptr);
      // The whole copy is still kept for when a post is chosen.
      EXPECT_NE(device->store->stateForTest()->records.find("class", "c1"), nullptr);
    }
  }
}

TEST_F(WorkspaceStoreTest, EditsMadeWhileAPushIsOutOrAfterItsAnswerWasLostAllArrive) {
  auto office = device("office");
  office->store->openSchool(school_);

  // Two quick edits while the first push is on its way.
  std::atomic<int> pushes = 0;
  office->faults.beforeSend([&](const HttpRequest& request) {
    if (request.url.find("/sync/push") == std::string::npos || pushes++ > 0) return;
    office->store->upsert("class", "c1", {{"name", "CM1 A"}});
    office->store->upsert("class", "c1", {{"name", "CM1 B"}});
  });
  office->store->upsert("class", "c1", {{"name", "CM1"}});
  office->store->waitForBackgroundSync();
  office->faults.beforeSend(nullptr);
  EXPECT_EQ(office->store->counters().pending, 0);
  Json stored = serviceRecord(*office, "class", "c1");
  EXPECT_EQ(stored["data"], Json({{"name", "CM1 B"}}));
  EXPECT_EQ(stored["version"], 2);

  // A push whose answer is lost, then an edit: the first is replayed, the edit follows.
  office->faults.add({.kind = FaultyTransport::Fault::kAnswerLost, .path = "/sync/push"});
  office->store->upsert("class", "c1", {{"name", "CM1 C"}});
  office->store->waitForBackgroundSync();
  EXPECT_EQ(office->store->counters().pending, 1);
  office->store->upsert("class", "c1", {{"name", "CM1 D"}});
  EXPECT_EQ(office->store->counters().pending, 2);
  office->store->flushPending();
  EXPECT_EQ(office->store->counters().pending, 0);
  stored = serviceRecord(*office, "class", "c1");
  EXPECT_EQ(stored["data"], Json({{"name", "CM1 D"}}));
  EXPECT_EQ(stored["version"], 4);
  EXPECT_EQ(office->data("class", "c1"), Json({{"name", "CM1 D"}}));
  EXPECT_EQ(office->store->record("class", "c1")->version(), 4);
}

// A command the service carries out: a payment that the service records itself.
void registerPaymentCommand(service::Service& service) {
  service.commands().add("payment.test",
                         {{"payments.record"}, [](service::CommandContext& command) -> Json {
                            const int64_t amount = command.payload().value("amount", 0);
                            if (amount <= 0) throw service::CommandRejected("payment_date_invalid");
                            Json data = command.payload();
                            data["receiptNumber"] = "R-0001";
                            command.put("payment", command.aggregateId(), data);
                            return Json{{"receiptNumber", "R-0001"}};
                          }});
}

Record optimisticPayment(const std::string& id, int64_t amount) {
  RecordFields fields;
  fields.entityType = "payment";
  fields.entityId = id;
  fields.data = Json({{"amount", amount}}).dump();
  return Record(fields);
}

TEST_F(WorkspaceStoreTest, CommandsAnswerAtOnceOrWaitOfflineWithTheirOptimisticRecord) {
  registerPaymentCommand(service_.service());
  auto office = device("office");
  office->store->openSchool(school_);

  const Json result = office->store->executeCommand({"payment.test",
                                                     "pay-1",
                                                     0,
                                                     {{"amount", 5000}},
                                                     std::nullopt,
                                                     optimisticPayment("pay-1", 5000)});
  EXPECT_EQ(result, Json({{"receiptNumber", "R-0001"}}));
  EXPECT_EQ(office->data("payment", "pay-1")["receiptNumber"], "R-0001");

  try {
    office->store->executeCommand({"payment.test", "pay-2", 0, {{"amount", 0}}});
    FAIL() << "a refused command went through";
  } catch (const UserError& error) {
    EXPECT_STREQ(error.what(), "La date du paiement ne peut pas être dans le futur.");
  }

  // Offline: queued and shown at once; once sent, the service's record replaces it.
  office->store->setOnline(false);
  const Json queued = office->store->executeCommand(
      {"payment.test", "pay-3", 0, {{"amount", 2500}}, "idem-3", optimisticPayment("pay-3", 2500)});
  EXPECT_EQ(queued, Json({{"queued", true}, {"mutationId", "idem-3"}, {"aggregateId", "pay-3"}}));
  EXPECT_EQ(office->data("payment", "pay-3"), Json({{"amount", 2500}}));
  EXPECT_EQ(office->store->counters().pending, 1);
  office->store->setOnline(true);
  office->store->waitForBackgroundSync();
  EXPECT_EQ(office->store->counters().pending, 0);
  EXPECT_EQ(office->data("payment", "pay-3")["receiptNumber"], "R-0001");
}

TEST_F(WorkspaceStoreTest, ARejectedEntryLeavesTheOthersAndComesBackWhenRetried) {
  registerPaymentCommand(service_.service());
  auto office = device("office");
  office->store->openSchool(school_);
  office->store->setOnline(false);
  office->store->upsert("class", "c1", {{"name", "CM1"}});
  office->store->executeCommand(
      {"payment.test", "pay-1", 0, {{"amount", 0}}, std::nullopt, optimisticPayment("pay-1", 0)});
  office->store->upsert("class", "c2", {{"name", "CM2"}});
  ASSERT_NE(office->store->record("payment", "pay-1"), nullptr);

  office->store->setOnline(true);
  office->store->waitForBackgroundSync();
  SyncCounters counters = office->store->counters();
  EXPECT_EQ(counters.pending, 0);
  EXPECT_EQ(counters.failures, 1);
  EXPECT_EQ(counters.lastSyncError, "Modification refusée : payment_date_invalid");
  EXPECT_EQ(office->store->record("payment", "pay-1"), nullptr);  // a rejected creation goes
  EXPECT_EQ(office->store->record("class", "c2")->version(), 1);  // the others went through

  // "Réessayer les envois": back in the outbox under a new id, shown again; still refused.
  EXPECT_EQ(office->store->retryFailures(), 1);
  EXPECT_NE(office->store->record("payment", "pay-1"), nullptr);
  EXPECT_EQ(office->store->counters().pending, 1);
  EXPECT_THROW(office->store->flushPending(), UserError);
  ASSERT_EQ(office->store->failures().size(), 1u);
  office->store->discardFailure(office->store->failures()[0].mutationId);
  EXPECT_EQ(office->store->counters().failures, 0);
  EXPECT_EQ(office->store->counters().lastSyncError, std::nullopt);
}

TEST_F(WorkspaceStoreTest, StaleConflictsAreCleanedUpWithTheLatestServiceVersion) {
  auto office = device("office");
  office->store->openSchool(school_);
  office->store->upsert("class", "c1", {{"name", "CM1"}});
  office->store->waitForBackgroundSync();
  // Conflicts left by an older version: two without a local change for c1, one with.
  OfflineState state = *office->store->stateForTest();
  auto conflict = [&](const char* id, int64_t version, const char* at, bool local) {
    Conflict made;
    made.id = id;
    made.mutationId = std::string("m-") + id;
    made.entityType = "class";
    made.entityId = local ? "c2" : "c1";
    made.serverVersion = version;
    made.detectedAt = at;
    made.hasLocalMutation = local;
    RecordFields server;
    server.schoolId = school_;
    server.entityType = "class";
    server.entityId = made.entityId;
    server.version = version;
    server.data = Json({{"name", std::string("CM1 v") + std::to_string(version)}}).dump();
    made.server = Record(server);
    made.serverVersion = version;
    return made;
  };
  state.conflicts = {conflict("k1", 3, "2026-11-01T08:00:00.000Z", false),
                     conflict("k2", 2, "2026-11-02T08:00:00.000Z", false),
                     conflict("k3", 1, "2026-11-03T08:00:00.000Z", true)};
  office->store.reset();
  office->offline.write(state);
  office->store = std::make_unique<WorkspaceStore>(WorkspaceStore::Dependencies{
      office->offline, office->values, *office->account, clock_, office->random, office->timer});
  office->store->setOnline(false);
  office->store->openSchool(school_);

  EXPECT_EQ(office->store->cleanUpStaleConflicts(), "2 conflit(s) obsolète(s) nettoyé(s).");
  EXPECT_EQ(office->data("class", "c1"), Json({{"name", "CM1 v3"}}));
  ASSERT_EQ(office->store->conflicts().size(), 1u);
  EXPECT_EQ(office->store->conflicts()[0].id, "k3");
  EXPECT_EQ(office->store->cleanUpStaleConflicts(),
            "Aucun conflit obsolète ne peut être nettoyé automatiquement. Les conflits avec une "
            "modification locale doivent être résolus individuellement.");
}

TEST_F(WorkspaceStoreTest, TheSelectedYearIsKeptForTheSchool) {
  auto office = device("office");
  EXPECT_THROW(office->store->selectYear("y1"), UserError);  // no school open
  office->store->openSchool(school_);
  office->store->upsert("school_year", "y1", {{"label", "2026-2027"}});
  try {
    office->store->selectYear("y0");
    FAIL() << "an unknown year was selected";
  } catch (const UserError& error) {
    EXPECT_STREQ(error.what(), "Année scolaire introuvable.");
  }
  EXPECT_EQ(office->store->selectYear("y1")->selectedYearId, "y1");
  EXPECT_EQ(office->values.getText("tembra:vantrel-web:selected-year:" + school_), "y1");
  office->store->waitForBackgroundSync();
  EXPECT_EQ(office->store->openSchool(school_)->selectedYearId, "y1");
}

// The service lists a school under the words given at its founding; the school list of a
// device that holds the school's copy shows the school record's name and the copy's counts,
// also after signing in again, before the school is opened.
TEST_F(WorkspaceStoreTest, TheSchoolListTakesTheNameAndCountsOfTheCopyOnThisDevice) {
  auto office = device("office");
  office->store->openSchool(school_);
  office->store->upsert("school", school_,
                        {{"name", "CEG Les Lauriers d’Akpakpa"}, {"city", "Porto-Novo"}});
  for (const char* id : {"y1", "y2", "y3"}) office->store->upsert("school_year", id, {});
  office->store->remove("school_year", "y3");
  office->store->upsert("student", "s1", {{"lastName", "ADJOVI"}});
  office->store->waitForBackgroundSync();
  const std::string account = office->account->accountId();
  Json fromService = office->client.schools()["schools"];
  ASSERT_EQ(fromService.size(), 1u);
  EXPECT_EQ(fromService[0]["name"], "CEG Les Lauriers d’Akpakpa");  // the service follows
  // A list read before the change reached the service lags behind it: the copy here wins.
  fromService[0]["name"] = "CEG Les Lauriers";
  fromService[0]["city"] = "Cotonou";
  auto listed = [&](Device& device, const std::string& accountId) {
    const Json choice = withLocalCopies(fromService, device.values, accountId).at(0);
    return choice["name"].get<std::string>() + " · " + choice["city"].get<std::string>() + " · " +
           choice["migration"]["counts"].dump();
  };
  const std::string expected =
      R"(CEG Les Lauriers d’Akpakpa · Porto-Novo · {"school_year":2,"student":1})";
  EXPECT_EQ(listed(*office, account), expected);

  office->store->closeSchool();
  office->keepFolder = true;
  office.reset();
  auto again = device("office", /*fresh=*/false);
  EXPECT_EQ(listed(*again, account), expected);
  EXPECT_EQ(listed(*again, "another-account"), R"(CEG Les Lauriers · Cotonou · {})");
}

TEST_F(WorkspaceStoreTest, APullPageWithMoreToComeButNoChangesStopsTheFlush) {
  auto office = device("office");
  office->store->openSchool(school_);
  office->store->setOnline(false);
  office->store->upsert("class", "c1", {{"name", "CM1"}});
  office->faults.add({.kind = FaultyTransport::Fault::kStatus,
                      .path = "/sync/pull",
                      .status = 200,
                      .body = R"({"changes":[],"revocations":[],"cursor":0,"hasMore":true})"});
  try {
    office->store->flushPending();
    FAIL() << "the flush went through";
  } catch (const UserError& error) {
    EXPECT_STREQ(error.what(), "Le serveur indique des changements sans fournir de page suivante.");
  }
  // What was acknowledged before the pull is kept.
  EXPECT_EQ(office->store->counters().pending, 0);
}

TEST_F(WorkspaceStoreTest, ADeviceKilledInTheMiddleOfAFlushLosesNothing) {
  constexpr int kQueued = 300;
  {
    auto office = device("crash");
    office->keepFolder = true;
    office->store->openSchool(school_);
    office->store->setOnline(false);
    std::vector<RecordChange> changes;
    for (int k = 0; k < kQueued; ++k)
      changes.push_back({"student", "s" + std::to_string(k), "upsert", {{"rank", k}}});
    office->store->mutate(changes);
  }
  std::mt19937 random(std::random_device{}());
  int reported = -1;
  for (int kill = 0; kill < 6; ++kill) {
    auto office = device("crash", /*fresh=*/false);
    office->keepFolder = true;
    ChildProcessForTest crashing(
        VANTREL_SYNC_CRASH_DEVICE,
        {service_.baseUrl(), office->account->accountId(), school_, office->folder.string()},
        {{"VANTREL_TEST_TOKEN", office->accessToken}});
    // Half the kills land anywhere from the start (in the opening flush, often), the other
    // half once the device has gone round at least once.
    std::vector<std::string> rounds;
    if (kill % 2 == 1) {
      if (auto first = crashing.readLine()) rounds.push_back(*first);
    }
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(random)));
    crashing.kill();
    for (auto& line : crashing.remainingLines()) rounds.push_back(std::move(line));
    const int round = rounds.empty() ? -1 : std::stoi(rounds.back());
    reported = std::max(reported, round);
  }

  auto office = device("crash", /*fresh=*/false);
  office->store->openSchool(school_);
  office->store->flushPending();
  EXPECT_EQ(office->store->counters().pending, 0);

  // Every queued creation arrived exactly once; the edited record's versions follow each
  // other without a gap or a repeat, and its last edit is the one the device kept.
  std::map<std::string, std::vector<int64_t>> versions;
  Json lastExtra;
  for (int64_t after = 0;;) {
    const Json page = office->client.pull(school_, after, 1000);
    for (const auto& change : page["changes"]) {
      versions[change["entityId"].get<std::string>()].push_back(change["version"]);
      if (change["entityId"] == "extra") lastExtra = change["data"];
    }
    after = page["cursor"];
    if (!page["hasMore"].get<bool>()) break;
  }
  for (int k = 0; k < kQueued; ++k)
    EXPECT_EQ(versions["s" + std::to_string(k)], std::vector<int64_t>{1}) << k;
  const auto& extra = versions["extra"];
  for (size_t k = 0; k < extra.size(); ++k) EXPECT_EQ(extra[k], int64_t(k + 1));
  // The device got through some rounds, and its last stored edit is what the service has.
  EXPECT_GE(reported, 0);
  EXPECT_FALSE(extra.empty());
  EXPECT_EQ(lastExtra, office->data("class", "extra"));
}

TEST(SyncErrors, RetryableFailuresAndBackoff) {
  EXPECT_TRUE(isRetryable(NetworkError("x", "y"), false));
  EXPECT_TRUE(isRetryable(UserError("x"), /*offline=*/true));
  for (int status : {408, 429, 500, 503})
    EXPECT_TRUE(isRetryable(VantrelApiError(status, "", "x"), false)) << status;
  for (int status : {400, 401, 403, 404, 409, 423})
    EXPECT_FALSE(isRetryable(VantrelApiError(status, "", "x"), false)) << status;
  EXPECT_EQ(commandRejectionMessage("payment_date_invalid"),
            "La date du paiement ne peut pas être dans le futur.");
  EXPECT_EQ(commandRejectionMessage("nouveau_code"), "Opération refusée : nouveau_code");
  Failure archived, other;
  archived.code = "archived_immutable";
  other.code = "duplicate_active_entity";
  EXPECT_EQ(failuresMessage({other, archived, other}),
            "Modification refusée : duplicate_active_entity Cette dépense est archivée et ne peut "
            "pas être réactivée. Créez une nouvelle dépense corrective.");
}

}  // namespace workspace_store_test
}  // namespace vantrel
