/*
 * Opens and drives the desktop window. open() builds the window settings from the start data,
 * creates the window, and attaches the command handler and download observer, both of which call
 * back into the app. It then loads the local page, and loads the hosted address instead when its
 * ready marker matches. run() blocks in the window's event loop. It reports a restart only when
 * the page's "restart" command ended that loop.
 */
#include "desktop/desktop_app.h"

#include <cmath>

#include "desktop/desktop_config.h"
#include "desktop/external_browser.h"
#include "desktop/host_commands.h"

namespace vantrel::desktop {
namespace {

// Bounds are inclusive: set_zoom accepts 0.5 and 2 but refuses 0.49 or 2.5.
constexpr double kMinimumZoom = 0.5;
constexpr double kMaximumZoom = 2;

// Writes the string into `value` and returns nullopt, or returns the user-facing error message, so
// callers can write "if (auto missing = …) return failure".
std::optional<std::string> textArgument(const Json& args, const char* name, std::string& value) {
  const auto found = args.find(name);
  if (found == args.end() || !found->is_string())
    return "Argument « " + std::string(name) + " » manquant ou invalide.";
  value = found->get<std::string>();
  return std::nullopt;
}

}  // namespace

std::unique_ptr<DesktopApp> DesktopApp::open(DesktopStart start) {
  WindowSettings settings{
      .title = std::string(kProductName),
      .label = std::string(kWindowLabel),
      .width = kWindowWidth,
      .height = kWindowHeight,
      .iconPng = start.context.iconPng,
      .localApiAddress = start.localApiAddress,
      .localApiSecret = start.localApiSecret,
      .hostedAddress = start.context.hostedAddress,
      .hostedOrigin = start.context.hostedOrigin,
      .webDataFolder = start.dataFolder / "webview",
  };
  auto window = createDesktopWindow(settings);
  if (!window) return nullptr;
  // The constructor is private, so `new` is used here. The handlers below capture a reference to
  // this heap object, which keeps its address when the pointer is returned; the window that holds
  // them is owned by the app.
  std::unique_ptr<DesktopApp> app(new DesktopApp(std::move(start), std::move(window)));
  DesktopApp& self = *app;
  self.window_->setCommandHandler([&self](const std::string& command, const Json& args) {
    return self.runCommand(command, args);
  });
  self.window_->setDownloadObserver([&self](const DownloadOutcome& outcome) {
    // Without a publish callback, download outcomes are dropped.
    if (!self.start_.publish) return;
    if (outcome.error) {
      self.start_.publish("download-failed",
                          {{"fileName", outcome.fileName}, {"message", *outcome.error}});
    } else {
      self.start_.publish("download-finished",
                          {{"fileName", outcome.fileName}, {"path", outcome.path.string()}});
    }
  });
  // A refused local page is only logged; the app is still returned and run.
  if (const auto refused = self.window_->navigate(self.start_.pageAddress))
    self.start_.log("vantrel : la fenêtre n’ouvre pas l’interface : " + *refused);

  // The hosted copy, once it has said that its offline cache is ready, opens directly: it then
  // starts from that cache when there is no network.
  const std::string& hosted = self.start_.context.hostedAddress;
  // When the marker matches, this second navigation replaces the local page; a refusal leaves the
  // local page in place and is logged.
  if (hostedMarkerMatches(hosted, self.start_.dataFolder)) {
    if (const auto refused = self.window_->navigate(hosted))
      self.start_.log("vantrel : erreur de préparation : " + *refused);
    else
      self.start_.log("Interface hébergée : " + hosted);
  }
  return app;
}

DesktopApp::DesktopApp(DesktopStart start, std::unique_ptr<DesktopWindow> window)
    : start_(std::move(start)), window_(std::move(window)) {}

DesktopOutcome DesktopApp::run() {
  window_->run();
  // The loop can end by a window close or by quit(); only the restart command sets the flag.
  return restartRequested_ ? DesktopOutcome::restart : DesktopOutcome::closed;
}

CommandResult DesktopApp::runCommand(const std::string& command, const Json& args) {
  if (command == "open_external_url") {
    std::string url;
    if (auto missing = textArgument(args, "url", url)) return CommandResult::failure(*missing);
    // The checks run in order: argument, then the URL refusal check, then the browser launch; the
    // first failure is returned.
    if (auto refused = openExternalUrlRefusal(url)) return CommandResult::failure(*refused);
    if (auto failed = openInDefaultBrowser(url)) return CommandResult::failure(*failed);
    return CommandResult::success();
  }
  if (command == "mark_hosted_ready") {
    std::string url;
    if (auto missing = textArgument(args, "url", url)) return CommandResult::failure(*missing);
    if (auto failed = markHostedReady(start_.context.hostedAddress, url, start_.dataFolder))
      return CommandResult::failure(*failed);
    return CommandResult::success();
  }
  if (command == "window_metrics") {
    const WindowMetrics metrics = window_->metrics();
    return CommandResult::success({{"width", metrics.width},
                                   {"height", metrics.height},
                                   {"scaleFactor", metrics.scaleFactor}});
  }
  if (command == "set_zoom") {
    const auto zoom = args.find("zoom");
    // The is_number check comes before every get<double>, so a string zoom fails here instead of
    // throwing.
    if (zoom == args.end() || !zoom->is_number() || !std::isfinite(zoom->get<double>()) ||
        zoom->get<double>() < kMinimumZoom || zoom->get<double>() > kMaximumZoom)
      return CommandResult::failure("Zoom invalide (attendu : un nombre de 0,5 à 2).");
    window_->setZoom(zoom->get<double>());
    return CommandResult::success();
  }
  if (command == "restart") {
    // The flag is set before quit() so that run() reads it once the loop returns.
    restartRequested_ = true;
    window_->quit();
    return CommandResult::success();
  }
  return CommandResult::failure("Commande inconnue : " + command);
}

}  // namespace vantrel::desktop
