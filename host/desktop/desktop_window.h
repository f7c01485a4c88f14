#pragma once
// The window layer: one window with a web view, the page's bridge object and its commands.
// Toolkit-neutral, so that another web view (WebView2 on Windows) can stand behind the same
// calls; gtk_desktop_window.cpp implements it with GTK 3 and WebKitGTK.
//
// The bridge. Before any script of a page runs, the window puts `window.vantrelDesktop` on it
// (main frame only):
//   invoke(command, args)  → Promise: resolves with the command's answer, rejects with its
//                            error text (a string)
//   hostedAddress          the configured hosted address, "" when none
//   localApi               {address: "http://127.0.0.1:<port>", secret}, only on a page of the
//                          hosted origin (the program's own pages already hold the secret in
//                          their cookie; no other origin ever receives it)
// A command runs only when it comes from the main frame of a page on the local API's origin or
// the hosted origin; from anywhere else it is refused without reaching the handler.
//
// Downloads (a file the local API serves as an attachment, a file the page made) are saved in
// the user's Downloads folder without asking, never over an existing file
// (download_destination.h); the download observer is told of each one's end.
//
// Navigation stays on those two origins: the window refuses any other address, and hands an
// https link it refuses to the default browser.
//
// Every method runs on the thread that created the window (the toolkit's thread), except
// quit(), which any thread may call.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/json.h"

namespace vantrel::desktop {

struct WindowMetrics {
  int width = 0;  // inner size in device pixels: logical size × scale factor
  int height = 0;
  double scaleFactor = 1;
};

// A command's answer: a value, or an error text for the page.
struct CommandResult {
  Json value;
  std::optional<std::string> error;

  static CommandResult success(Json value = nullptr) { return {std::move(value), std::nullopt}; }
  static CommandResult failure(std::string text) { return {nullptr, std::move(text)}; }
};

// How a download ended: saved at `path`, or failed with `error` (a French text).
struct DownloadOutcome {
  std::string fileName;  // the name the page suggested
  std::filesystem::path path;
  std::optional<std::string> error;
};
using DownloadObserver = std::function<void(const DownloadOutcome& outcome)>;

// Runs a command the page invoked: its name and its arguments (an object, {} when none). The
// sender check has already passed. Called on the window's thread.
using CommandHandler = std::function<CommandResult(const std::string& command, const Json& args)>;

struct WindowSettings {
  std::string title;
  std::string label;  // the window's name among the program's windows ("main")
  int width = 0;      // logical pixels
  int height = 0;
  std::string iconPng;          // PNG bytes, "" for none
  std::string localApiAddress;  // "http://127.0.0.1:<port>"
  std::string localApiSecret;
  std::string hostedAddress;            // "" when none
  std::string hostedOrigin;             // "" when none
  std::filesystem::path webDataFolder;  // the web view's storage, kept between launches
};

class DesktopWindow {
 public:
  virtual ~DesktopWindow() = default;

  // Must be set before the first page loads; called on the window's thread.
  virtual void setCommandHandler(CommandHandler handler) = 0;
  // Called on the window's thread when a download ends.
  virtual void setDownloadObserver(DownloadObserver observer) = 0;
  // Shows the window and loads `address`. Returns the error text when the address is refused.
  virtual std::optional<std::string> navigate(const std::string& address) = 0;
  // The web view's zoom (1 = 100 %).
  virtual void setZoom(double zoom) = 0;
  virtual WindowMetrics metrics() const = 0;
  // Runs the event loop until the window is closed or quit() is called.
  virtual void run() = 0;
  // Ends run(), or makes the next run() return at once. Any thread.
  virtual void quit() = 0;
};

// Whether this build has a window toolkit; without one createDesktopWindow always fails.
bool windowToolkitBuilt();

// Starts the window toolkit and creates the window (not shown yet). Null when the toolkit
// cannot start (no display it can open), or when this build has no window toolkit.
std::unique_ptr<DesktopWindow> createDesktopWindow(const WindowSettings& settings);

}  // namespace vantrel::desktop
