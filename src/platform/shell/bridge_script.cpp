#include "platform/shell/bridge_script.hpp"

#include "platform/crypto/crypto.hpp"

namespace vc::shell {

const std::string& bridge_script() {
  // Replies arrive as JSON text {"ok": value} or {"err": value}, so a rejection can carry
  // an object (a command error) as well as a bare text.
  static const std::string script = R"JS((() => {
  if (window.__VC_IPC__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
  const listeners = new Map();
  const call = (cmd, args) => {
    if (!handler) return Promise.reject("the command bridge is not available");
    let text;
    try {
      text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject("arguments are not JSON");
    }
    return handler.postMessage(text).then((reply) => {
      const envelope = JSON.parse(reply);
      if (Object.prototype.hasOwnProperty.call(envelope, "ok")) return envelope.ok;
      throw envelope.err;
    });
  };
  const api = {
    invoke: call,
    listen: (event, fn) =>
      call("plugin:event|listen", { event: String(event) }).then(() => {
        const name = String(event);
        if (!listeners.has(name)) listeners.set(name, new Set());
        listeners.get(name).add(fn);
        return () => {
          const set = listeners.get(name);
          if (set) set.delete(fn);
          return call("plugin:event|unlisten", { event: name });
        };
      }),
  };
  Object.defineProperty(window, "__VC_IPC__", { value: Object.freeze(api) });
  Object.defineProperty(window, "__VC_IPC_EMIT__", {
    value: (event, payload) => {
      const set = listeners.get(event);
      if (!set) return;
      const value = JSON.parse(payload);
      for (const fn of Array.from(set)) {
        try { fn(value); } catch (e) { console.error(e); }
      }
    },
  });
})();
)JS";
  return script;
}

std::string bridge_script_hash() {
  auto digest = sha256(bridge_script());
  return "sha256-" + base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace vc::shell
