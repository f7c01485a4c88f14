// vantrel: Tembra School Vantrel on this device — the client core behind the local API, with
// the interface compiled in.
//
//   vantrel [--data-dir DOSSIER] [--service URL] [--port N] [--serve]
//
// --data-dir  where this device keeps its data (default: the user's data folder).
// --service   the sync service's address; without it the reference service runs inside this
//             process, on a free loopback port, with its database in <data dir>/service/.
// --port      the local API's port on 127.0.0.1 (default: a free port).
// --serve     no window: prints "Vantrel est prêt : <address>" and serves until SIGINT or
//             SIGTERM. The address carries the launch's secret; open it in a browser.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "api/base_url.h"
#include "api/http_transport.h"
#include "application.h"
#include "http/http_server.h"
#include "local_api/asset_source.h"
#include "local_api/embedded_assets.h"
#include "local_api/event_hub.h"
#include "local_api/file_registry.h"
#include "local_api/local_api_server.h"
#include "rpc/rpc_binder.h"
#include "rpc/rpc_methods.h"
#include "service.h"
#include "store/data_folder.h"
#include "support/clock.h"
#include "support/random.h"
#include "support/user_error.h"

namespace {

using namespace vantrel;

struct Options {
  std::filesystem::path dataDir;
  std::string serviceUrl;
  int port = 0;
  bool serve = false;
};

constexpr const char* kUsage =
    "usage : vantrel [--data-dir DOSSIER] [--service URL] [--port N] [--serve]\n";

int usageError(const std::string& message) {
  std::cerr << "vantrel : " << message << "\n" << kUsage;
  return 2;
}

// The options, or the exit code when the program must stop here (help, or a bad option).
std::variant<Options, int> parseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    std::optional<std::string> value;
    if (const size_t equals = flag.find('=');
        flag.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = flag.substr(equals + 1);
      flag.resize(equals);
    }
    if (flag == "--help" || flag == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (flag == "--serve") {
      if (value) return usageError("L’option --serve ne prend pas de valeur.");
      options.serve = true;
      continue;
    }
    if (flag != "--data-dir" && flag != "--service" && flag != "--port")
      return usageError("Option inconnue : " + flag);
    if (!value) {
      if (i + 1 >= argc) return usageError("Valeur manquante pour " + flag + ".");
      value = argv[++i];
    }
    if (flag == "--data-dir") {
      if (value->empty()) return usageError("Dossier vide pour --data-dir.");
      options.dataDir = *value;
    } else if (flag == "--service") {
      options.serviceUrl = normalizeBaseUrl(*value);
      if (options.serviceUrl.rfind("http://", 0) != 0 &&
          options.serviceUrl.rfind("https://", 0) != 0) {
        return usageError("Adresse de service invalide : " + *value +
                          " (attendu : http://… ou https://…).");
      }
    } else {
      char* end = nullptr;
      const long port = std::strtol(value->c_str(), &end, 10);
      if (value->empty() || *end != '\0' || port < 1 || port > 65535)
        return usageError("Port invalide : " + *value + " (attendu : un nombre de 1 à 65535).");
      options.port = static_cast<int>(port);
    }
  }
  if (options.dataDir.empty()) options.dataDir = defaultDataFolder();
  return options;
}

bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

void logLine(const std::string& line) {
  std::cerr << line << std::endl;
}

// The reference service in this process, on 127.0.0.1 and a free port.
class EmbeddedService {
 public:
  // Raises std::exception when the service cannot open its data.
  explicit EmbeddedService(const std::filesystem::path& dataDir) {
    service::Config config;
    config.listen = "127.0.0.1";
    config.port = 0;
    config.dataDir = dataDir;
    service_ = service::Service::open(config, clock_, random_);
    http_ = std::make_unique<service::HttpServer>(
        *service_, [](const std::string& line) { logLine("service " + line); });
    port_ = http_->bind(config.listen, 0);
    if (port_ <= 0) throw std::runtime_error("aucun port libre sur 127.0.0.1");
    thread_ = std::thread([this] { http_->serve(); });
    // Its socket already listens; an answer means that it also serves, so that stop() cannot
    // come before its loop starts.
    try {
      HttpTransport probe;
      probe.send({"GET", baseUrl() + "/api/vantrel/v2/none", {}, ""});
    } catch (const NetworkError&) {
      // The application's own requests will report it.
    }
  }
  ~EmbeddedService() {
    http_->stop();
    thread_.join();
  }

  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  SystemClock clock_;
  SystemRandom random_;
  std::unique_ptr<service::Service> service_;
  std::unique_ptr<service::HttpServer> http_;
  int port_ = 0;
  std::thread thread_;
};

// The interface compiled into this program.
class BuiltInAssets final : public AssetSource {
 public:
  const EmbeddedAsset* find(std::string_view path) const override {
    return findEmbeddedAsset(path);
  }
};

// Stops `server` on SIGINT or SIGTERM. The signals are blocked in every thread (see main) and
// taken here by sigwait, so that stopping runs as ordinary code, not in a signal handler.
class StopOnSignal {
 public:
  explicit StopOnSignal(LocalApiServer& server) {
    thread_ = std::thread([&server] {
      sigset_t signals = stopSignals();
      int received = 0;
      sigwait(&signals, &received);
      server.stop();
    });
  }
  // Call once serve() has returned.
  ~StopOnSignal() {
    // When serve() ended without a signal (its loop failed), this wakes the waiting thread;
    // otherwise the thread has taken its signal and the one sent here is dropped with it.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }

  static sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
  }

 private:
  std::thread thread_;
};

int run(const Options& options) {
  try {
    ensureDataFolder(options.dataDir);
  } catch (const UserError& error) {
    std::cerr << "vantrel : " << error.what() << " (" << options.dataDir.string() << ")\n";
    return 1;
  }

  std::unique_ptr<EmbeddedService> embedded;
  std::string serviceUrl = options.serviceUrl;
  if (serviceUrl.empty()) {
    try {
      const auto folder = options.dataDir / "service";
      ensureDataFolder(folder);
      embedded = std::make_unique<EmbeddedService>(folder);
    } catch (const std::exception& error) {
      std::cerr << "vantrel : le service intégré ne démarre pas : " << error.what() << "\n";
      return 1;
    }
    serviceUrl = embedded->baseUrl();
  }

  // Declared before the application, which publishes to it from its own threads until it is
  // gone.
  EventHub events;
  std::unique_ptr<Application> application;
  try {
    application = std::make_unique<Application>(
        ApplicationOptions{.dataFolder = options.dataDir, .serviceUrl = serviceUrl},
        [&events](const std::string& event, const Json& data) { events.publish(event, data); });
  } catch (const std::exception& error) {
    std::cerr << "vantrel : " << error.what() << "\n";
    return 1;
  }
  RpcBinder binder;
  registerRpcMethods(binder, *application);
  SystemRandom random;
  FileRegistry files(random);
  BuiltInAssets assets;
  LocalApiServer server(binder, events, files, assets, random, logLine);
  if (server.bind(options.port) < 0) {
    std::cerr << "vantrel : impossible d’écouter sur 127.0.0.1:" << options.port << "\n";
    return 1;
  }

  // With a display and without --serve, the desktop window will show the interface here.
  // Until that window exists, the program serves the same way in both cases.
  if (!options.serve && hasDisplay())
    std::cerr
        << "vantrel : pas encore de fenêtre, ouvrez l’adresse ci-dessous dans un navigateur.\n";
  {
    StopOnSignal stopOnSignal(server);
    std::printf("Vantrel est prêt : %s\n", server.pageAddress().c_str());
    std::fflush(stdout);
    server.serve();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts, so that every thread inherits the mask and only StopOnSignal
  // takes these signals.
  sigset_t signals = StopOnSignal::stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A page that closes its connection must not end the program.
  signal(SIGPIPE, SIG_IGN);

  const auto parsed = parseArguments(argc, argv);
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  return run(std::get<Options>(parsed));
}
