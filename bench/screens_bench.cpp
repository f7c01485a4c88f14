// vantrel_screens_bench: how fast the school-structure screens get their data, measured as the
// interface asks for it: HTTP requests to the local API of a whole application (the program's
// own binder and server, on loopback), whose school is the generated large school
// (school_generator.h) opened from the service.
//
// For each request, 60 timed calls after 5 unmeasured ones; prints the median and the 90th
// percentile against the target (median ≤ 20 ms), and the first call, which computes what the
// next ones find kept (records/derived_values.h) — as the first call after a change does.
//
// With arguments, only the requests whose names contain one of them ("classes", "courses" …).

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "application.h"
#include "local_api/asset_source.h"
#include "local_api/event_hub.h"
#include "local_api/file_registry.h"
#include "local_api/local_api_server.h"
#include "rpc/rpc_binder.h"
#include "rpc/rpc_methods.h"
#include "seeded_school.h"
#include "support/random.h"
#include "testing/loopback_service.h"

namespace vantrel::bench {
namespace {

namespace fs = std::filesystem;
using Stopwatch = std::chrono::steady_clock;

constexpr int kWarmUps = 5;
constexpr int kTimedCalls = 60;
constexpr double kTargetMillis = 20;

// No interface is served: the bench only speaks to /local/rpc.
class NoAssets final : public AssetSource {
 public:
  const EmbeddedAsset* find(std::string_view) const override { return nullptr; }
};

// The program's local API on loopback, over an application on a fresh data folder.
class LocalProgram {
 public:
  explicit LocalProgram(const std::string& serviceUrl)
      : folder_(fs::temp_directory_path() / ("vantrel-screens-bench-" + std::to_string(getpid()))),
        application_((fs::remove_all(folder_),
                      ApplicationOptions{.dataFolder = folder_, .serviceUrl = serviceUrl}),
                     [](const std::string&, const Json&) {}),
        files_(random_),
        server_(binder_, events_, files_, assets_, random_, nullptr) {
    registerRpcMethods(binder_, application_, files_);
    if (server_.bind(0) < 0) throw std::runtime_error("no port for the local API");
    serving_ = std::thread([this] { server_.serve(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.port());
    client_->set_read_timeout(120);
  }
  ~LocalProgram() {
    server_.stop();
    serving_.join();
    fs::remove_all(folder_);
  }

  // The result of {method, params}; throws on any status but 200.
  Json call(const std::string& method, const Json& params = Json::object()) {
    const std::string body = Json{{"method", method}, {"params", params}}.dump();
    const httplib::Headers headers = {{"X-Vantrel-Secret", server_.secret()}};
    const auto reply = client_->Post("/local/rpc", headers, body, "application/json");
    if (!reply) throw std::runtime_error(method + ": no answer");
    if (reply->status != 200) throw std::runtime_error(method + ": " + reply->body);
    return Json::parse(reply->body)["result"];
  }

 private:
  fs::path folder_;
  Application application_;
  RpcBinder binder_;
  EventHub events_;
  SystemRandom random_;
  FileRegistry files_;
  NoAssets assets_;
  LocalApiServer server_;
  std::thread serving_;
  std::unique_ptr<httplib::Client> client_;
};

double millisSince(Stopwatch::time_point start) {
  return std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
}

// The first call, then the median and 90th percentile of the timed calls.
struct Figures {
  double first = 0;
  double median = 0;
  double p90 = 0;
};

template <typename Call>
Figures timed(Call call) {
  const auto firstStart = Stopwatch::now();
  call();
  const double first = millisSince(firstStart);
  for (int k = 1; k < kWarmUps; ++k) call();
  std::vector<double> millis;
  for (int k = 0; k < kTimedCalls; ++k) {
    const auto start = Stopwatch::now();
    call();
    millis.push_back(millisSince(start));
  }
  std::sort(millis.begin(), millis.end());
  return {first, millis[millis.size() / 2], millis[millis.size() * 9 / 10]};
}

void line(const std::string& what, const Figures& figures, double target = kTargetMillis) {
  char value[96];
  std::snprintf(value, sizeof value, "%.1f ms (p90 %.1f ms, premier %.0f ms)", figures.median,
                figures.p90, figures.first);
  const bool met = figures.median <= target;
  std::printf("%-44s %-40s (objectif ≤ %.0f ms) %s\n", what.c_str(), value, target,
              met ? "✓" : "✗ MANQUÉ");
  std::fflush(stdout);
}

// The first record of `type` in a page of the list `port`.
std::string firstRowId(LocalProgram& program, const std::string& port) {
  const Json page = program.call("lists.page", {{"port", port}, {"page", 1}});
  if (page["rows"].empty()) throw std::runtime_error(port + ": empty list");
  return page["rows"][0]["id"].get<std::string>();
}

}  // namespace
}  // namespace vantrel::bench

int main(int argc, char** argv) {
  using namespace vantrel;
  using namespace vantrel::bench;
  auto wanted = [&](const std::string& name) {
    if (argc < 2) return true;
    for (int k = 1; k < argc; ++k) {
      if (name.find(argv[k]) != std::string::npos) return true;
    }
    return false;
  };

  LoopbackServiceForTest service;
  const std::string school = seededSchool(service);
  LocalProgram program(service.baseUrl());
  program.call("session.login",
               {{"identifier", kDirectionEmail}, {"password", kDirectionPassword}});
  const auto opening = Stopwatch::now();
  program.call("schools.open", {{"schoolId", school}});
  std::printf("École générée ouverte en %.1f s\n", millisSince(opening) / 1000);
  const Json posts = program.call("posts.choices")["posts"];
  program.call("posts.select", {{"roleKey", "direction"}, {"postId", posts[0]["id"]}, {"pin", ""}});
  // The pupils' register first asked after the opening: its rows are read then from every
  // pupil's record, a third of which carry a photo; the calls after it find them kept.
  if (wanted("students.list")) {
    const auto start = Stopwatch::now();
    program.call("lists.page", {{"port", "students.list"}, {"page", 1}});
    std::printf("%-44s %.0f ms\n", "students.list, premier appel après l’ouverture",
                millisSince(start));
  }

  struct Request {
    std::string name;
    std::string method;
    Json params;
  };
  std::vector<Request> requests = {
      {"classes.list, page 1", "lists.page", {{"port", "classes.list"}, {"page", 1}}},
      {"teachers.list, page 1", "lists.page", {{"port", "teachers.list"}, {"page", 1}}},
      {"courses.list, recherche « math »",
       "lists.page",
       {{"port", "courses.list"}, {"search", "math"}, {"page", 1}}},
  };
  try {
    requests.push_back({"classes.workspace (fiche d’une classe)",
                        "classes.workspace",
                        {{"classId", firstRowId(program, "classes.list")}}});
  } catch (const std::exception& error) {
    std::printf("Fiche de classe non mesurée : %s\n", error.what());
  }
  try {
    requests.push_back({"students.list, recherche « hounk »",
                        "lists.page",
                        {{"port", "students.list"}, {"search", "hounk"}, {"page", 1}}});
    requests.push_back({"students.workspace (dossier d’un élève)",
                        "students.workspace",
                        {{"studentId", firstRowId(program, "students.list")}}});
  } catch (const std::exception& error) {
    std::printf("Dossier d’élève non mesuré : %s\n", error.what());
  }
  for (const Request& request : requests) {
    if (!wanted(request.name)) continue;
    try {
      line(request.name, timed([&] { program.call(request.method, request.params); }));
    } catch (const std::exception& error) {
      std::printf("%-52s ÉCHEC : %s\n", request.name.c_str(), error.what());
    }
  }
  // The registration register: every active enrollment of the year with its registration fees
  // and what was allocated to them, filtered and paged in the core.
  for (const auto& [name, params] : std::vector<std::pair<std::string, Json>>{
           {"enrollments.register, page 1", Json::object()},
           {"enrollments.register, recherche « hounk »", {{"search", "hounk"}}}}) {
    if (!wanted(name)) continue;
    try {
      line(name, timed([&] { program.call("enrollments.register", params); }), 50);
    } catch (const std::exception& error) {
      std::printf("%-52s ÉCHEC : %s\n", name.c_str(), error.what());
    }
  }
  // Creating a pupil: the pupil, his enrollment and his fees in one durable batch.
  if (wanted("students.create")) {
    try {
      const std::string classId = firstRowId(program, "classes.list");
      int created = 0;
      const Figures figures = timed([&] {
        ++created;
        program.call(
            "students.create",
            {{"form",
              {{"lastName", "AGBODJAN"},
               {"firstName", "Élève " + std::to_string(created)},
               {"gender", "female"},
               {"guardian", {{"lastName", "AGBODJAN"}, {"phone", "+229 97 00 00 00"}}},
               {"enrollment", {{"classId", classId}, {"enrollmentType", "registration"}}}}}});
      });
      line("students.create (élève, inscription, frais)", figures, 5);
    } catch (const std::exception& error) {
      std::printf("%-52s ÉCHEC : %s\n", "students.create", error.what());
    }
  }
  return 0;
}
