// vantrel: Tembra School Vantrel on this device — the client core behind the local API, with
// the interface compiled in.
//
//   vantrel [--data-dir DOSSIER] [--service URL] [--port N] [--hosted-url URL] [--serve]
//
// --data-dir  where this device keeps its data (default: the user's data folder).
// --service   the sync service's address; without it the reference service runs inside this
//             process, on a free loopback port, with its database in <data dir>/service/.
// --port      the local API's port on 127.0.0.1 (default: a free port).
// --hosted-url  the hosted copy of the interface, instead of the address built in.
// --serve     no window: serves until SIGINT or SIGTERM. The address printed carries the
//             launch's secret; open it in a browser.
//
// Either way it prints "Vantrel est prêt : <address>". With a display, without --serve and in
// a build with the window toolkit, the desktop window shows that address (desktop/desktop_app.h)
// while the local API serves on its own thread; closing the window ends the program.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "api/base_url.h"
#include "desktop/desktop_app.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_context.h"
#include "desktop/desktop_window.h"
#include "desktop/large_stack_thread.h"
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
  std::optional<std::string> hostedUrl;
  bool serve = false;
};

constexpr const char* kUsage =
    "usage : vantrel [--data-dir DOSSIER] [--service URL] [--port N] [--hosted-url URL] "
    "[--serve]\n";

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
    if (flag != "--data-dir" && flag != "--service" && flag != "--port" && flag != "--hosted-url")
      return usageError("Option inconnue : " + flag);
    if (!value) {
      if (i + 1 >= argc) return usageError("Valeur manquante pour " + flag + ".");
      value = argv[++i];
    }
    if (flag == "--data-dir") {
      if (value->empty()) return usageError("Dossier vide pour --data-dir.");
      options.dataDir = *value;
    } else if (flag == "--hosted-url") {
      options.hostedUrl = *value;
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

// Calls `stop` on SIGINT or SIGTERM (stop the server, or quit the window), as ordinary code on
// a thread of its own rather than in a signal handler.
//
// The signals cannot simply be blocked everywhere and taken with sigwait: libraries loaded with
// the window toolkit start threads before main runs, with the signals unblocked, and the kernel
// would hand a signal to one of them and end the program. So a handler, wherever it runs, only
// writes a byte to a pipe that this thread reads. The program's own threads keep the signals
// blocked (see main); this thread unblocks them, so that a signal is delivered even when no
// other thread accepts it.
class StopOnSignal {
 public:
  // Once, in main, before any thread of the program starts.
  static void install() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      std::perror("vantrel : pipe");
      std::exit(1);
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    struct sigaction action {};
    action.sa_handler = [](int) {
      const int saved = errno;
      const char byte = 1;
      [[maybe_unused]] const auto written = write(writeFd_, &byte, 1);
      errno = saved;
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  }

  explicit StopOnSignal(std::function<void()> stop) {
    thread_ = std::thread([this, stop = std::move(stop)] {
      sigset_t signals = stopSignals();
      pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
      pollfd wake{readFd_, POLLIN, 0};
      while (poll(&wake, 1, -1) < 0 && errno == EINTR) {
      }
      char byte = 0;
      while (read(readFd_, &byte, 1) == 1) {
      }
      if (!finished_) stop();
    });
  }
  // Call once what `stop` ends has returned.
  ~StopOnSignal() {
    // When the program ended without a signal (window closed, or a loop failed), this wakes
    // the waiting thread, which then returns without stopping anything.
    finished_ = true;
    const char byte = 0;
    [[maybe_unused]] const auto written = write(writeFd_, &byte, 1);
    thread_.join();
  }

 private:
  static sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
  }

  static inline int readFd_ = -1;
  static inline int writeFd_ = -1;
  std::atomic<bool> finished_ = false;
  std::thread thread_;
};

void printReady(const LocalApiServer& server) {
  std::printf("Vantrel est prêt : %s\n", server.pageAddress().c_str());
  std::fflush(stdout);
}

// Serves while the desktop window runs on this thread. Returns the exit code; `restart` is set
// when the page asked for the program to start again.
int runWindow(const Options& options, const desktop::DesktopContext& context,
              LocalApiServer& server, bool& restart) {
  std::thread serving([&server] { server.serve(); });
  const std::string localApiAddress = "http://127.0.0.1:" + std::to_string(server.port());
  auto app = desktop::DesktopApp::open({.context = context,
                                        .localApiAddress = localApiAddress,
                                        .localApiSecret = server.secret(),
                                        .pageAddress = server.pageAddress(),
                                        .dataFolder = options.dataDir,
                                        .log = logLine});
  const bool opened = app != nullptr;
  desktop::DesktopOutcome outcome = desktop::DesktopOutcome::closed;
  if (opened) {
    StopOnSignal stopOnSignal([&app] { app->quit(); });
    printReady(server);
    outcome = app->run();
  }
  app.reset();
  server.stop();
  serving.join();
  if (!opened) {
    // The window toolkit could not start on this display.
    std::cerr << "vantrel : error while running " << desktop::kProductName << "\n";
    return 1;
  }
  restart = outcome == desktop::DesktopOutcome::restart;
  return 0;
}

int run(const Options& options, bool& restart) {
  try {
    ensureDataFolder(options.dataDir);
  } catch (const UserError& error) {
    std::cerr << "vantrel : " << error.what() << " (" << options.dataDir.string() << ")\n";
    return 1;
  }

  // The application context: the hosted address in force and the window's icon, built on a
  // thread whose stack size does not depend on the platform's default.
  BuiltInAssets assets;
  desktop::DesktopContext context;
  std::string refusedHostedAddress;
  if (!desktop::runOnThreadWithStack(desktop::kContextThreadStackBytes, [&] {
        context = desktop::buildDesktopContext(options.hostedUrl, assets, &refusedHostedAddress);
      })) {
    std::cerr << "vantrel : unable to create thread with 8MiB stack\n";
    return 1;
  }
  if (!refusedHostedAddress.empty())
    logLine("vantrel : interface hébergée ignorée (HTTPS requis, ou HTTP sur cette machine) : " +
            refusedHostedAddress);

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
  LocalApiServer server(binder, events, files, assets, random, logLine);
  if (server.bind(options.port) < 0) {
    std::cerr << "vantrel : impossible d’écouter sur 127.0.0.1:" << options.port << "\n";
    return 1;
  }
  // The hosted copy, shown in the window, calls the local API from its own origin.
  if (!context.hostedOrigin.empty()) server.allowHostedOrigin(context.hostedOrigin);

  if (!options.serve && hasDisplay()) {
    if (desktop::windowToolkitBuilt()) return runWindow(options, context, server, restart);
    std::cerr << "vantrel : cette version n’a pas de fenêtre, ouvrez l’adresse ci-dessous dans "
                 "un navigateur.\n";
  }
  {
    StopOnSignal stopOnSignal([&server] { server.stop(); });
    printReady(server);
    server.serve();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread of the program starts, so that they all inherit the signal mask.
  StopOnSignal::install();
  // A page that closes its connection must not end the program.
  signal(SIGPIPE, SIG_IGN);

  const auto parsed = parseArguments(argc, argv);
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  bool restart = false;
  const int code = run(std::get<Options>(parsed), restart);
  if (!restart) return code;
  // Everything the run held (servers, databases, the window) is closed by now: the program
  // starts again as it was started.
  logLine("vantrel : redémarrage");
  execv("/proc/self/exe", argv);
  std::cerr << "vantrel : le redémarrage a échoué : " << std::strerror(errno) << "\n";
  return 1;
}
