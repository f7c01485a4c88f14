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

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "api/base_url.h"
#include "application.h"
#include "desktop/desktop_app.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_context.h"
#include "desktop/desktop_window.h"
#include "desktop/large_stack_thread.h"
#include "local_api/asset_source.h"
#include "local_api/embedded_assets.h"
#include "local_api/event_hub.h"
#include "local_api/file_registry.h"
#include "local_api/local_api_server.h"
#include "process/embedded_service.h"
#include "process/stop_on_signal.h"
#include "rpc/rpc_binder.h"
#include "rpc/rpc_methods.h"
#include "store/data_folder.h"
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

// The interface compiled into this program.
class BuiltInAssets final : public AssetSource {
 public:
  const EmbeddedAsset* find(std::string_view path) const override {
    return findEmbeddedAsset(path);
  }
};

void printReady(const LocalApiServer& server) {
  std::printf("Vantrel est prêt : %s\n", server.pageAddress().c_str());
  std::fflush(stdout);
}

// Serves while the desktop window runs on this thread. Returns the exit code; `restart` is set
// when the page asked for the program to start again.
int runWindow(const Options& options, const desktop::DesktopContext& context,
              LocalApiServer& server, EventHub& events, bool& restart) {
  std::thread serving([&server] { server.serve(); });
  const std::string localApiAddress = "http://127.0.0.1:" + std::to_string(server.port());
  auto app =
      desktop::DesktopApp::open({.context = context,
                                 .localApiAddress = localApiAddress,
                                 .localApiSecret = server.secret(),
                                 .pageAddress = server.pageAddress(),
                                 .dataFolder = options.dataDir,
                                 .log = logLine,
                                 .publish = [&events](const std::string& event, const Json& data) {
                                   events.publish(event, data);
                                 }});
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
      embedded = std::make_unique<EmbeddedService>(folder, logLine);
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
  SystemRandom random;
  FileRegistry files(random);
  RpcBinder binder;
  registerRpcMethods(binder, *application, files);
  LocalApiServer server(binder, events, files, assets, random, logLine);
  if (server.bind(options.port) < 0) {
    std::cerr << "vantrel : impossible d’écouter sur 127.0.0.1:" << options.port << "\n";
    return 1;
  }
  // The hosted copy, shown in the window, calls the local API from its own origin.
  if (!context.hostedOrigin.empty()) server.allowHostedOrigin(context.hostedOrigin);

  if (!options.serve && hasDisplay()) {
    if (desktop::windowToolkitBuilt()) return runWindow(options, context, server, events, restart);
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
