// vantrel_sync_bench: the sync engine end to end against a vantrel-server in this process on
// loopback, with real stores on disk.
//   1. 10 000 mutations queued offline, then pushed (acknowledgements folded and stored) and
//      pulled by a second device;
//   2. the first open (bootstrap and storing) of a 320 000-record school;
//   3. a local change while a flush waits on a service that takes 2 s to answer.
// Prints one line per figure with its target.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "school_generator.h"
#include "sync/fixed_session_for_test.h"
#include "sync/workspace_store.h"
#include "testing/loopback_service.h"

namespace vantrel::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Elapsed steady-clock time as fractional seconds.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Holds every push for a while before passing it on, as a slow or distant service would.
class SlowTransport final : public Transport {
 public:
  // Sits between the API client and the real transport. delayMillis is atomic because the
  // benchmark changes it while sends may be running.
  explicit SlowTransport(Transport& inner) : inner_(inner) {}
  HttpResponse send(const HttpRequest& request) override {
    // Only push requests wait; pulls and every other request pass at once, and a delay of 0 skips
    // the sleep.
    if (request.url.find("/sync/push") != std::string::npos && delayMillis > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMillis));
    return inner_.send(request);
  }
  std::atomic<int> delayMillis = 0;

 private:
  Transport& inner_;
};

// Members are initialised in declaration order: clock before offline, folder before offline,
// transport before slow, and slow before client, which the initialiser list relies on.
struct Device {
  Device(const std::string& baseUrl, const std::string& name)
      : folder(fs::temp_directory_path() / ("vantrel-sync-bench-" + name)),
        offline((fs::remove_all(folder), folder), clock),
        values(folder),
        slow(transport),
        client(slow, baseUrl) {
    // Each device logs in with its own deviceId, so the server sees office and desk as two
    // devices.
    const Json session = client.login("direction@ecole.bj", "motdepasse-sûr", {.deviceId = name});
    client.setAccessToken(session["accessToken"].get<std::string>());
    account = std::make_unique<FixedSessionForTest>(client, session["account"]["accountId"]);
    store = std::make_unique<WorkspaceStore>(
        WorkspaceStore::Dependencies{offline, values, *account, clock, random, timer});
  }
  ~Device() {
    // The store is released first, because the body runs before members are destroyed and the
    // folder must not be removed under an open store.
    store.reset();
    fs::remove_all(folder);
  }

  SystemClock clock;
  SystemRandom random;
  fs::path folder;
  OfflineStateStore offline;
  LocalValues values;
  HttpTransport transport;
  SlowTransport slow;
  ApiClient client;
  ThreadRetryTimer timer;
  std::unique_ptr<FixedSessionForTest> account;
  std::unique_ptr<WorkspaceStore> store;
};

void line(const char* what, const std::string& value, const char* target, bool met) {
  std::printf("%-58s %-22s %s %s\n", what, value.c_str(), target, met ? "✓" : "✗ MANQUÉ");
  std::fflush(stdout);
}

// The pattern must take exactly one double.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Uses a separate "setup" login, apart from the devices, and returns the new school's id.
std::string newSchool(const std::string& baseUrl, const std::string& name) {
  HttpTransport transport;
  ApiClient client(transport, baseUrl);
  const Json session = client.login("direction@ecole.bj", "motdepasse-sûr", {.deviceId = "setup"});
  client.setAccessToken(session["accessToken"].get<std::string>());
  return client.createSchool(name, "Cotonou", "BJ")["school"]["schoolId"];
}

void pushAndPull(const std::string& baseUrl) {
  const std::string school = newSchool(baseUrl, "CEG Push");
  Device office(baseUrl, "office"), desk(baseUrl, "desk");
  // Both devices open the school before the office goes offline.
  office.store->openSchool(school);
  desk.store->openSchool(school);
  office.store->setOnline(false);
  constexpr int kMutations = 10000;
  std::vector<RecordChange> changes;
  for (int k = 0; k < kMutations; ++k) {
    // Ids g0 to g9999 are all distinct, so the desk must end with 10 000 records; evaluations
    // cycle over 40 ids and students over 2 000.
    changes.push_back({"grade_entry",
                       "g" + std::to_string(k),
                       "upsert",
                       {{"evaluationId", "e" + std::to_string(k % 40)},
                        {"studentId", "s" + std::to_string(k % 2000)},
                        {"score", k % 20},
                        {"comment", "Travail régulier"}}});
  }
  office.store->mutate(changes);
  auto start = Clock::now();
  office.store->flushPending();
  const double pushed = secondsSince(start);
  // Zero pending means every queued mutation was acknowledged.
  const bool allSent = office.store->counters().pending == 0;
  // Rate = mutations / seconds, e.g. 10 000 in 1.6 s gives 6 250 per second, above the 5 000
  // target.
  line("Envoi de 10 000 modifications (acquittées, enregistrées)",
       format("%.0f modifications/s", kMutations / pushed), "(objectif ≥ 5 000)",
       allSent && kMutations / pushed >= 5000);

  start = Clock::now();
  // The desk's flush pulls what the office pushed; the check then needs all 10 000 grade entries
  // there.
  desk.store->flushPending();
  const double pulled = secondsSince(start);
  const bool allThere = desk.store->records("grade_entry").size() == size_t(kMutations);
  line("Réception des 10 000 sur un second poste",
       format("%.0f modifications/s", kMutations / pulled),
       allThere ? "(toutes reçues)" : "(INCOMPLET)", allThere);
}

void firstOpenOfALargeSchool(LoopbackServiceForTest& service, const std::string& baseUrl) {
  const std::string school = newSchool(baseUrl, "CEG Grand");
  const OfflineState generated = generateSchool({}, 20261215);
  std::vector<Json> records;
  // The records go straight into the service, without pushes, so that only the device's first open
  // is measured.
  generated.records.forEach([&](const RecordPtr& record) { records.push_back(toJson(*record)); });
  service.service().importRecordsForTest(school, records);
  // Frees the JSON copies before the device opens the school.
  records.clear();

  Device device(baseUrl, "new-desk");
  const auto start = Clock::now();
  const WorkspacePtr workspace = device.store->openSchool(school);
  const double seconds = secondsSince(start);
  const size_t count = workspace->records.size();
  // Met only within 6 s and when the opened workspace holds as many records as were generated.
  line(("Première ouverture : " + std::to_string(count) + " enregistrements").c_str(),
       format("%.2f s", seconds), "(objectif ≤ 6 s)",
       seconds <= 6 && count == generated.records.size());
}

void localChangeDuringASlowFlush(const std::string& baseUrl) {
  const std::string school = newSchool(baseUrl, "CEG Lent");
  Device office(baseUrl, "slow-office");
  office.store->openSchool(school);
  // From now on every push waits 2 s before reaching the service.
  office.slow.delayMillis = 2000;
  std::vector<double> latencies;
  const auto until = Clock::now() + std::chrono::seconds(3);
  int k = 0;
  while (Clock::now() < until) {
    const auto start = Clock::now();
    // One change about every 10 ms for 3 s, cycling over 50 class ids; each sample is the upsert's
    // own time in ms.
    office.store->upsert("class", "c" + std::to_string(k++ % 50), {{"name", "Classe"}});
    latencies.push_back(secondsSince(start) * 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  office.slow.delayMillis = 0;
  // Waits for the delayed sync to finish, so the device is not destroyed in the middle of a push.
  office.store->waitForBackgroundSync();
  std::sort(latencies.begin(), latencies.end());
  // Sorted index size × 99 / 100, e.g. 280 samples gives index 277.
  const double p99 = latencies[latencies.size() * 99 / 100];
  line("Modification locale pendant un envoi de 2 s (p99)", format("%.2f ms", p99),
       "(objectif ≤ 5 ms)", p99 <= 5);
}

}  // namespace
}  // namespace vantrel::bench

// With arguments, only the figures named: push, local, open.
int main(int argc, char** argv) {
  using namespace vantrel;
  LoopbackServiceForTest service;
  HttpTransport transport;
  ApiClient client(transport, service.baseUrl());
  // Registers the account that newSchool and every Device log in with.
  client.registerAccount({.firstName = "Aïcha",
                          .lastName = "HOUNKPÈ",
                          .email = "direction@ecole.bj",
                          .password = "motdepasse-sûr"},
                         {.deviceId = "setup"});
  auto wanted = [&](std::string_view name) {
    // With no argument every figure runs. Otherwise each name is looked up among the arguments;
    // the order below stays fixed whatever their order.
    return argc < 2 || std::find(argv + 1, argv + argc, name) != argv + argc;
  };
  if (wanted("push")) bench::pushAndPull(service.baseUrl());
  if (wanted("local")) bench::localChangeDuringASlowFlush(service.baseUrl());
  if (wanted("open")) bench::firstOpenOfALargeSchool(service, service.baseUrl());
  return 0;
}
