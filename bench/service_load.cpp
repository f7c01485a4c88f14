// Load on the sync service over loopback HTTP: several posts of one school push batches of
// 100 changes and pull concurrently; then every post pulls the whole log and checks that each
// acknowledged change is there exactly once, with no version given twice. Then the bootstrap
// of a 320 000-record school. Bounded in count; loopback only.
//
//   build/bench/vantrel_service_load [POSTS] [BATCHES_PER_POST] [DATABASE]
//
// DATABASE: a SQLite file (default: one in a temporary folder) or a postgresql:// address.

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "http/http_server.h"
#include "school_generator.h"

namespace fs = std::filesystem;
using namespace vantrel;
using namespace vantrel::service;

namespace {

// One HTTP connection to the service. Every request carries the contract and client headers, and
// the bearer token once `token` is set, so register and login can run before it.
struct Client {
  httplib::Client http;
  std::string token;
  Client(int port) : http("127.0.0.1", port) {
    http.set_tcp_nodelay(true);
    // A read timeout of 120 s leaves room for slow replies such as the large bootstrap.
    http.set_read_timeout(120, 0);
  }
  Json call(const std::string& method, const std::string& path, const Json& body = Json::object()) {
    httplib::Headers headers{{"X-Vantrel-Contract", "2.1"},
                             {"X-Vantrel-Client", "vantrel-web/0.3.2"}};
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    const std::string url = "/api/vantrel/v2" + path;
    // Any method other than "GET" is sent as a POST with `body` as JSON.
    auto result = method == "GET" ? http.Get(url, headers)
                                  : http.Post(url, headers, body.dump(), "application/json");
    // A missing reply or any status of 300 or above throws with the reply body, so a refused
    // request ends the caller's run.
    if (!result || result->status >= 300) {
      throw std::runtime_error(method + " " + path +
                               " failed: " + (result ? result->body : "no answer"));
    }
    return Json::parse(result->body);
  }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Builds one upsert against the record's current version, with a fixed clientUpdatedAt. `data` is
// taken by value and moved into the operation.
Json upsertOf(const RecordPtr& record, const std::string& mutationId, Json data) {
  return Json{{"mutationId", mutationId},
              {"entityType", std::string(record->entityType())},
              {"entityId", std::string(record->entityId())},
              {"operation", "upsert"},
              {"baseVersion", record->version()},
              {"clientUpdatedAt", "2026-12-15T10:00:00.000Z"},
              {"data", std::move(data)}};
}

// 100 edits of records of a type as imported (version 1), from the `skip`-th: a grade
// corrected, an enrollment annotated.
Json hundredEdits(const OfflineState& school, const char* type, const std::string& prefix,
                  size_t skip = 0) {
  Json operations = Json::array();
  // Returns at most 100 operations. With fewer than `skip` + 100 records of the type it returns
  // fewer, and the callers' checks for exactly 100 acknowledgements then fail.
  const std::vector<RecordPtr> records = school.records.ofType(type);
  for (size_t i = skip; i < records.size() && operations.size() < 100; ++i) {
    Json data = records[i]->parsedData();
    data["note"] = prefix;
    // The mutation id is the prefix plus the record id, for example "d-" plus a grade's id. Two
    // different prefixes on the same record therefore give two distinct mutations.
    Json operation = upsertOf(records[i], prefix + std::string(records[i]->entityId()), data);
    // Forced to 1, the imported version, whatever the record object holds.
    operation["baseVersion"] = 1;
    operations.push_back(std::move(operation));
  }
  return operations;
}

// A post limited to a section pays for its scope on every sync: the section's classes,
// enrollments, courses… are gathered from the whole school, and a pull that moved them
// looks at every record the post held. Here the section is the whole large school (the
// worst case): its bootstrap, a pull of 100 corrected grades, a push of 100 grades, and a
// pull after 100 enrollments changed.
bool sectionLimitedPost(Client& owner, int port, const std::string& schoolId,
                        const OfflineState& school) {
  // The section is named by the id of the first grading_profile record.
  const std::string section(school.records.ofType("grading_profile").front()->entityId());
  // A post_account creation at baseVersion 0. The direction post gets no sectionIds and the notes
  // post gets the one section.
  const auto postRecord = [&](const char* id, const char* roleKey, Json sections) {
    return Json{{"mutationId", std::string("post-") + id},
                {"entityType", "post_account"},
                {"entityId", id},
                {"operation", "upsert"},
                {"baseVersion", 0},
                {"data",
                 {{"label", id},
                  {"roleId", std::string("role-") + roleKey},
                  {"roleKey", roleKey},
                  {"status", "active"},
                  {"pinHash", nullptr},
                  {"sectionIds", std::move(sections)}}}};
  };
  // Creating the posts changes every session's rights: scope version 1, then 2.
  const auto push = [&](Client& client, Json operations, int scopeVersion = 2) {
    return client.call(
        "POST", "/sync/push",
        {{"schoolId", schoolId}, {"scopeVersion", scopeVersion}, {"operations", operations}});
  };
  // This is the first push, sent at scope version 1. The pushes after it default to 2, because
  // creating the posts changes the rights.
  push(owner,
       Json::array({postRecord("direction", "direction", Json::array()),
                    postRecord("notes", "grades", Json::array({section}))}),
       1);
  Client notes(port);
  // A second session for the same account, logged in without a deviceId, which will hold the
  // section-limited post.
  notes.token = notes
                    .call("POST", "/auth/login",
                          {{"identifier", "direction@ecole.bj"}, {"password", "motdepasse"}})
                    .value("accessToken", "");
  const std::string posts = "/schools/" + schoolId + "/posts/";
  // Each session activates its own post with an empty PIN before it syncs.
  owner.call("POST", posts + "direction/activate", {{"pin", ""}});
  notes.call("POST", posts + "notes/activate", {{"pin", ""}});

  auto begin = std::chrono::steady_clock::now();
  const Json bootstrap = notes.call("GET", "/sync/bootstrap?schoolId=" + schoolId);
  std::printf("Poste limité à une section : amorçage de %zu enregistrements en %.2f s\n",
              bootstrap["records"].size(), secondsSince(begin));
  // The bootstrap's cursor is where the first pull starts.
  const int64_t cursor = bootstrap["cursor"];

  // Pulls one page after `after` with no limit, prints its size and time, and returns that page's
  // cursor for the next pull.
  const auto pull = [&](int64_t after, const char* what) {
    const auto start = std::chrono::steady_clock::now();
    const Json page =
        notes.call("GET", "/sync/pull?schoolId=" + schoolId + "&after=" + std::to_string(after));
    std::printf("  tirage après %s : %zu changements en %.0f ms\n", what, page["changes"].size(),
                secondsSince(start) * 1000);
    return page["cursor"].get<int64_t>();
  };
  // The owner corrects grades 0 to 99; this counts only if all 100 are acknowledged.
  bool sound = push(owner, hundredEdits(school, "grade_entry", "d-"))["acknowledged"].size() == 100;
  const int64_t afterGrades = pull(cursor, "100 notes corrigées");

  begin = std::chrono::steady_clock::now();
  // Skipping 100 makes the notes post edit grades 100 to 199, so its edits do not touch the ones
  // the owner just changed.
  const Json answer = push(notes, hundredEdits(school, "grade_entry", "n-", 100));
  std::printf("  envoi de 100 notes (%zu acquittées, %zu conflits) en %.0f ms\n",
              answer["acknowledged"].size(), answer["conflicts"].size(),
              secondsSince(begin) * 1000);
  // This pull, after the post's own push, includes the 100 grades it sent.
  const int64_t afterOwnGrades = pull(afterGrades, "ses 100 notes");

  // The push sits on the left of &&, so it runs even when an earlier check failed.
  sound =
      push(owner, hundredEdits(school, "student_enrollment", "d-"))["acknowledged"].size() == 100 &&
      sound;
  pull(afterOwnGrades, "100 inscriptions modifiées");
  return answer["acknowledged"].size() == 100u && sound;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for a non-numeric argument, which means no posts or no batches.
  const int posts = argc > 1 ? std::atoi(argv[1]) : 4;
  const int batches = argc > 2 ? std::atoi(argv[2]) : 50;
  const fs::path folder =
      fs::temp_directory_path() / ("vantrel-service-load-" + std::to_string(getpid()));
  fs::remove_all(folder);
  SystemClock clock;
  SystemRandom random;
  Config config;
  config.dataDir = folder;
  // Fewer password iterations make each register and login cheaper during the run.
  config.passwordIterations = 1000;
  // 64u << 20 is 67 108 864 bytes, that is 64 MiB.
  config.maxBodyBytes = 64u << 20;
  if (argc > 3) config.database = argv[3];
  // rfind(…, 0) == 0 tests for a prefix. Any database not starting with "postgres" is reported as
  // SQLite.
  const char* backend = config.database.rfind("postgres", 0) == 0 ? "PostgreSQL" : "SQLite";
  auto service = Service::open(config, clock, random);
  HttpServer http(*service);
  // Port 0 lets the system choose; bind returns the port that is in use.
  const int port = http.bind("127.0.0.1", 0);
  std::thread serving([&] { http.serve(); });
  // A short pause gives the serving thread time to start before the first request.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  Client owner(port);
  // value() yields an empty token when the reply has no accessToken, and the later calls then go
  // out without authorization.
  owner.token = owner
                    .call("POST", "/auth/register",
                          {{"firstName", "Marc"},
                           {"lastName", "DOSSOU"},
                           {"email", "direction@ecole.bj"},
                           {"password", "motdepasse"}})
                    .value("accessToken", "");
  const std::string school =
      owner.call("POST", "/schools", {{"name", "Lycée de charge"}})["school"]["schoolId"];

  // Every post pushes new records and, now and then, edits one of its own and pulls.
  std::vector<std::set<std::string>> acknowledged(static_cast<size_t>(posts));
  // Atomic because every worker adds to it at once. Each worker writes only its own slot of
  // `acknowledged`.
  std::atomic<long> operations{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int p = 0; p < posts; ++p) {
    // `p` is captured by value, everything else by reference.
    workers.emplace_back([&, p] {
      Client client(port);
      // A distinct deviceId gives each post its own session.
      client.token = owner
                         .call("POST", "/auth/login",
                               {{"identifier", "direction@ecole.bj"},
                                {"password", "motdepasse"},
                                {"deviceId", "device-" + std::to_string(p)}})
                         .value("accessToken", "");
      int64_t cursor = 0;
      for (int b = 0; b < batches; ++b) {
        Json operationsJson = Json::array();
        for (int i = 0; i < 100; ++i) {
          // For example, p = 1, b = 2, i = 3 gives "p1-b2-3" and the mutation "m-p1-b2-3". Ids are
          // unique across posts and batches, so each operation creates a new record at baseVersion
          // 0.
          const std::string id =
              "p" + std::to_string(p) + "-b" + std::to_string(b) + "-" + std::to_string(i);
          operationsJson.push_back(Json{{"mutationId", "m-" + id},
                                        {"entityType", "grade_entry"},
                                        {"entityId", id},
                                        {"operation", "upsert"},
                                        {"baseVersion", 0},
                                        {"clientUpdatedAt", "2026-12-15T10:00:00.000Z"},
                                        {"data",
                                         {{"score", 12.5},
                                          {"studentId", "s" + std::to_string(i)},
                                          {"evaluationId", "e" + std::to_string(b)}}}});
        }
        const Json answer = client.call(
            "POST", "/sync/push",
            {{"schoolId", school}, {"scopeVersion", 1}, {"operations", operationsJson}});
        // Only the acknowledged mutation ids are kept; they are checked later against the log.
        for (const auto& ack : answer["acknowledged"])
          acknowledged[size_t(p)].insert(ack["mutationId"]);
        operations += long(answer["acknowledged"].size());
        // Pulls on batches 4, 9, 14 and so on, ten times over 50 batches. Each time it reads one
        // page of at most 1000 changes and moves its cursor.
        if (b % 5 == 4) {
          const Json page = client.call("GET", "/sync/pull?schoolId=" + school + "&after=" +
                                                   std::to_string(cursor) + "&limit=1000");
          cursor = page["cursor"];
        }
      }
    });
  }
  for (auto& worker : workers) worker.join();
  const double elapsed = secondsSince(start);

  // Each post's view of the whole log: every acknowledged change exactly once, one version
  // per record, cursors strictly increasing.
  bool sound = true;
  // A separate connection with the owner's token reads the whole log after every worker has
  // finished.
  Client reader(port);
  reader.token = owner.token;
  std::map<std::string, int> seen;
  std::set<std::string> versions;
  int64_t cursor = 0, previous = 0;
  // Reads pages of 1000 until a page reports no more.
  while (true) {
    const Json page = reader.call("GET", "/sync/pull?schoolId=" + school +
                                             "&after=" + std::to_string(cursor) + "&limit=1000");
    for (const auto& change : page["changes"]) {
      ++seen[change["mutationId"].get<std::string>()];
      // Keyed as entityId@version. A repeated key means the same version was given twice.
      const std::string version = change["entityId"].get<std::string>() + "@" +
                                  std::to_string(change["version"].get<int64_t>());
      if (!versions.insert(version).second) sound = false;
      // Cursors must rise strictly across all pages. `previous` starts at 0, so the first cursor
      // must be positive.
      if (change["cursor"].get<int64_t>() <= previous) sound = false;
      previous = change["cursor"];
    }
    cursor = page["cursor"];
    if (!page["hasMore"].get<bool>()) break;
  }
  size_t expected = 0;
  for (const auto& set : acknowledged) {
    expected += set.size();
    for (const auto& id : set) {
      // operator[] inserts a missing id with count 0. A lost change therefore fails here and also
      // grows `seen`, which fails the size check below.
      if (seen[id] != 1) sound = false;
    }
  }
  // A size that differs from the total acknowledged means the log holds changes that no post saw
  // acknowledged, or misses some.
  if (seen.size() != expected) sound = false;
  // The rate counts acknowledged operations over wall time. With 4 posts × 50 batches × 100, that
  // is at most 20 000 operations.
  std::printf(
      "Poussées : %d postes × %d lots de 100 → %ld opérations en %.2f s, soit %.0f opérations/s "
      "(%s)\n",
      posts, batches, operations.load(), elapsed, double(operations.load()) / elapsed, backend);
  std::printf("Vérification : %s (%zu changements relus, %zu acquittés)\n",
              sound ? "rien de perdu ni de doublé" : "ÉCHEC", seen.size(), expected);

  // Bootstrap of a large school.
  const OfflineState large = bench::generateSchool({}, 7);
  std::vector<Json> records;
  records.reserve(large.records.size());
  large.records.forEach([&](const RecordPtr& record) { records.push_back(toJson(*record)); });
  const std::string bigSchool =
      owner.call("POST", "/schools", {{"name", "Grand établissement"}})["school"]["schoolId"];
  // The import goes directly into the service without HTTP. The JSON copies are cleared right
  // after to free their memory.
  service->importRecordsForTest(bigSchool, records);
  records.clear();
  {
    // Times the service's bootstrap alone, authentication included, without HTTP transfer.
    const auto begin = std::chrono::steady_clock::now();
    const auto claims = service->authenticate(owner.token);
    const auto pieces = service->bootstrap(claims, bigSchool);
    std::printf("  (dont préparation de la réponse par le service : %.2f s)\n",
                secondsSince(begin));
  }
  // Two bootstraps over HTTP. A failure marks the run as failed and stops the rounds.
  for (int round = 0; round < 2; ++round) {
    const auto begin = std::chrono::steady_clock::now();
    httplib::Headers headers{{"Authorization", "Bearer " + owner.token}};
    // This goes round Client::call so the raw body is kept and its size printed in MB of 1e6
    // bytes.
    auto result = owner.http.Get("/api/vantrel/v2/sync/bootstrap?schoolId=" + bigSchool, headers);
    const double seconds = secondsSince(begin);
    if (!result || result->status != 200) {
      std::printf("Amorçage : ÉCHEC\n");
      sound = false;
      break;
    }
    std::printf("Amorçage de %zu enregistrements (%.0f Mo) : %.2f s (objectif ≤ 3 s)\n",
                large.records.size(), double(result->body.size()) / 1e6, seconds);
  }
  // Runs last, on the large school; `sound` is on the right of &&, so it always runs.
  sound = sectionLimitedPost(owner, port, bigSchool, large) && sound;
  http.stop();
  serving.join();
  fs::remove_all(folder);
  // Exits with 1 if any check failed.
  return sound ? 0 : 1;
}
