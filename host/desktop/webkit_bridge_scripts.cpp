/*
 * Builds the JavaScript text of the two injected scripts: the relay for the isolated world and the
 * bridge for the page's own world. The bridge numbers each invoke() call and keeps its resolve and
 * reject in a map under that number, then dispatches a request event. The relay parses the event,
 * posts {command, args, page} to the native handler and dispatches a reply event with the same id.
 * The bridge uses that id to find and settle the waiting promise. Values from the native side are
 * embedded as quoted literals, never as raw text.
 */
#include "desktop/webkit_bridge_scripts.h"

#include "support/json.h"

namespace vantrel::desktop {
namespace {

// Quotes `text` as a JSON string, which the script reads as a string literal. A quote, backslash
// or line break in `text` therefore stays data and cannot end the literal early.
std::string literal(const std::string& text) {
  return Json(text).dump();
}

}  // namespace

// kBridgeHandler is spliced in unquoted, as a property name after messageHandlers, so it must be a
// plain identifier. A request whose detail is not JSON is dropped with no reply. A native answer
// of undefined becomes null, and a rejection is reduced to its message text.
std::string bridgeRelayScript() {
  return std::string(R"JS((() => {
  const channel = window.webkit.messageHandlers.)JS") +
         kBridgeHandler + R"JS(;
  document.addEventListener('vantrel-bridge-request', (event) => {
    let request;
    try {
      request = JSON.parse(String(event.detail));
    } catch {
      return;
    }
    const answer = (reply) =>
      document.dispatchEvent(new CustomEvent('vantrel-bridge-reply', {
        detail: JSON.stringify(Object.assign({ id: request.id }, reply)),
      }));
    channel
      .postMessage(JSON.stringify({ command: request.command, args: request.args, page: location.href }))
      .then(
        (value) => answer({ ok: true, value: value === undefined ? null : JSON.parse(value) }),
        (error) => answer({ ok: false, error: error instanceof Error ? error.message : String(error) }),
      );
  });
})();
)JS";
}

// An empty `hostedOrigin` gives no page the localApi object, because the check needs a non-empty
// exact match. A reply with an unknown id is ignored, and each id is deleted on its first reply,
// so a second reply does nothing. Arguments that JSON.stringify rejects, such as a cycle, reject
// at once and leave no pending entry.
std::string bridgePageScript(const std::string& hostedAddress, const std::string& hostedOrigin,
                             const std::string& localApiAddress,
                             const std::string& localApiSecret) {
  // The bridge is defined non-writable and non-configurable, so later page scripts cannot replace
  // or delete window's property.
  return "(() => {\n"
         "  const hostedOrigin = " +
         literal(hostedOrigin) +
         ";\n"
         "  const hostedAddress = " +
         literal(hostedAddress) +
         ";\n"
         "  const onHostedOrigin = hostedOrigin !== '' && location.origin === hostedOrigin;\n"
         "  const localApi = onHostedOrigin\n"
         "    ? Object.freeze({ address: " +
         literal(localApiAddress) + ", secret: " + literal(localApiSecret) +
         " })\n"
         "    : undefined;\n" +
         R"JS(  const pending = new Map();
  let lastId = 0;
  document.addEventListener('vantrel-bridge-reply', (event) => {
    let reply;
    try {
      reply = JSON.parse(String(event.detail));
    } catch {
      return;
    }
    const waiting = pending.get(reply.id);
    if (!waiting) return;
    pending.delete(reply.id);
    if (reply.ok) waiting.resolve(reply.value);
    else waiting.reject(String(reply.error));
  });
  const invoke = (command, args) =>
    new Promise((resolve, reject) => {
      const id = ++lastId;
      let detail;
      try {
        detail = JSON.stringify({ id, command: String(command), args: args ?? {} });
      } catch (error) {
        reject(String(error));
        return;
      }
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent('vantrel-bridge-request', { detail }));
    });
  const bridge = { invoke, hostedAddress };
  if (localApi) bridge.localApi = localApi;
  Object.defineProperty(window, 'vantrelDesktop', {
    value: Object.freeze(bridge),
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
)JS";
}

}  // namespace vantrel::desktop
