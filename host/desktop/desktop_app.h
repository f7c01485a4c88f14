#pragma once
// The desktop program's window side: registers the host commands on the window, opens the
// interface the local API serves, switches to the hosted copy when its marker says it is ready,
// and runs the window's event loop. main.cpp keeps the local API serving on its own thread
// meanwhile.
//
// Commands the page may invoke (see desktop_window.h for the bridge):
//   open_external_url {url}   an https:// link, to the default browser
//   mark_hosted_ready {url}   writes the hosted-ready marker (host_commands.h)
//   window_metrics    {}      → {width, height, scaleFactor}, the inner size in device pixels
//   set_zoom          {zoom}  the web view's zoom, a finite number from 0.5 to 2
//   restart           {}      closes the window; main.cpp then starts the program again

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "desktop/desktop_context.h"
#include "desktop/desktop_window.h"

namespace vantrel::desktop {

struct DesktopStart {
  DesktopContext context;
  std::string localApiAddress;  // "http://127.0.0.1:<port>"
  std::string localApiSecret;
  std::string pageAddress;  // the local API's address that lets a page in (?cle=…)
  std::filesystem::path dataFolder;
  std::function<void(const std::string& line)> log;
  // Passes a notification to the page's event stream: "download-finished" {fileName, path}
  // or "download-failed" {fileName, message} when a download of the window ends.
  std::function<void(const std::string& event, const Json& data)> publish;
};

enum class DesktopOutcome {
  closed,   // the window was closed, or quit() was called
  restart,  // the page asked for the program to start again
};

class DesktopApp {
 public:
  // Creates the window with its commands and loads the interface (then the hosted copy, when
  // its marker matches). Null when the window cannot be created (see createDesktopWindow).
  static std::unique_ptr<DesktopApp> open(DesktopStart start);

  // Runs the event loop on this thread (the one that called open) until the window closes.
  DesktopOutcome run();
  // Ends run(). Any thread.
  void quit() { window_->quit(); }

 private:
  DesktopApp(DesktopStart start, std::unique_ptr<DesktopWindow> window);
  CommandResult runCommand(const std::string& command, const Json& args);

  DesktopStart start_;
  std::unique_ptr<DesktopWindow> window_;
  bool restartRequested_ = false;
};

}  // namespace vantrel::desktop
