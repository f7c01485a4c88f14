#pragma once
// The two scripts the WebKit window injects at document start of the main frame to build
// `window.vantrelDesktop` (see desktop_window.h).
//
// The page's own scripts never reach the native message handler: it is registered in an
// isolated script world that only the relay script runs in, and that script is injected in
// the main frame only, so no subframe — whatever its origin — can post to it. The page's
// bridge and the relay talk through DOM events on the document, carrying JSON text:
//   "vantrel-bridge-request"  {id, command, args}        page → relay
//   "vantrel-bridge-reply"    {id, ok, value | error}    relay → page
// The relay adds the page's address (its own view of location.href, which the page cannot
// alter) so that the native side can check where the command comes from.

#include <string>

namespace vantrel::desktop {

// The isolated world's name and the message handler's name registered in it.
inline constexpr const char* kBridgeWorld = "vantrel-bridge";
inline constexpr const char* kBridgeHandler = "vantrelBridge";

// The relay, for the isolated world. Each message it posts is a JSON text
// {command, args, page}; it expects the native reply to be a JSON text of the answer.
std::string bridgeRelayScript();

// The page's bridge object, for the page's own world. `localApiSecret` is only put on the
// object when the page's origin equals `hostedOrigin` (checked by the script at document
// start, before any page script runs).
std::string bridgePageScript(const std::string& hostedAddress, const std::string& hostedOrigin,
                             const std::string& localApiAddress, const std::string& localApiSecret);

}  // namespace vantrel::desktop
