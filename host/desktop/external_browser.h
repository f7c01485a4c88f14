#pragma once
// Hands a link to the user's default browser through xdg-open.

#include <optional>
#include <string>

namespace vantrel::desktop {

// Starts `xdg-open url` (found on PATH) with the link as its one argument, no shell in between,
// and does not wait for it: a thread of its own reaps it. The child gets the default signal
// mask and dispositions back (this program blocks SIGINT and SIGTERM and ignores SIGPIPE).
// Returns nullopt once it started, else the system's error text (e.g. xdg-open missing).
// Any thread. Checks nothing about the link: see openExternalUrlRefusal.
std::optional<std::string> openInDefaultBrowser(const std::string& url);

}  // namespace vantrel::desktop
