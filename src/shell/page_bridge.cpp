#include "shell/page_bridge.hpp"

#include <cstdint>
#include <cstdio>
#include <random>

#include "common/json.hpp"
#include "shell/origin.hpp"

namespace plinthwick::shell {

namespace {

// Calls cross from the page's world to the bridge world as DOM events on the
// document (the only thing both worlds share) carrying JSON text.
constexpr std::string_view page_api_source = R"JS((() => {
  "use strict";
  if (window.top !== window || location.origin !== __ORIGIN__ || window.__PLINTHWICK_SHELL__) return;
  // A pop-up runs its opener's scripts; at document start no page script has
  // had a chance to change whether it has an opener.
  const label = window.opener && __POPUP_LABEL__ !== null ? __POPUP_LABEL__ : __LABEL__;
  const pending = new Map();
  const listeners = new Map();
  const channels = new Map();
  let nextCall = 1;
  let nextChannel = 1;

  function toArrayBuffer(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes.buffer;
  }

  // Every rejection is an Error with a stable code beside its text.
  function failure(code, message) {
    const error = new Error(String(message));
    error.code = String(code);
    return error;
  }

  document.addEventListener("plinthwick-bridge-reply", (e) => {
    const reply = JSON.parse(e.detail);
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if ("error" in reply) { call.reject(failure("transport", reply.error)); return; }
    const envelope = JSON.parse(reply.ok);
    if ("error" in envelope) { call.reject(failure(envelope.error.code, envelope.error.message)); return; }
    call.resolve("raw" in envelope ? toArrayBuffer(envelope.raw) : envelope.value);
  });

  function post(message) {
    let text;
    try { text = JSON.stringify(message); } catch { return Promise.reject(failure("invalid-arguments", "Argomenti non serializzabili.")); }
    const id = nextCall++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent("plinthwick-bridge-call", { detail: JSON.stringify({ id, text }) }));
    });
  }

  const shell = (operation, args) => post({ kind: "shell", operation: String(operation), args: args ?? {} });

  const api = {
    label,
    softwareRendering: __SOFTWARE_RENDERING__,
    invoke: (command, args) => post({ kind: "invoke", command: String(command), args: args ?? {} }),
    shell,
    async listen(event, handler) {
      event = String(event);
      let handlers = listeners.get(event);
      if (!handlers) { handlers = new Set(); listeners.set(event, handlers); }
      const entry = { handler };
      handlers.add(entry);
      if (handlers.size === 1) {
        try { await shell("event.listen", { event }); } catch (error) { handlers.delete(entry); throw error; }
      }
      return () => {
        if (!handlers.delete(entry) || handlers.size > 0 || listeners.get(event) !== handlers) return;
        listeners.delete(event);
        shell("event.unlisten", { event }).catch(() => {});
      };
    },
    emit: (event, payload) => shell("event.emit", { event: String(event), payload: payload ?? null }).then(() => {}),
    emitTo: (target, event, payload) =>
      shell("event.emitTo", { label: String(target), event: String(event), payload: payload ?? null }).then(() => {}),
    createChannel(onMessage) {
      const id = nextChannel++;
      channels.set(id, onMessage);
      return { id, close() { channels.delete(id); }, toJSON() { return { __plinthwickChannel: id }; } };
    },
  };
  Object.defineProperty(api, "__event", { value(e) {
    for (const { handler } of [...(listeners.get(e.event) ?? [])]) {
      try { handler(e); } catch (error) { console.error(error); }
    }
  } });
  Object.defineProperty(api, "__channel", { value(id, message) {
    const onMessage = channels.get(id);
    if (onMessage) { try { onMessage(message); } catch (error) { console.error(error); } }
  } });
  Object.defineProperty(window, "__PLINTHWICK_SHELL__", { value: Object.freeze(api) });
})();)JS";

// Every message carries the window token the shell handed to this view alone
// (window_token_script): a pop-up shares its opener's handler, and the token
// is what tells the shell which of them sent it. Calls made before the token
// arrives wait for it.
constexpr std::string_view bridge_world_source = R"JS((() => {
  "use strict";
  if (window.top !== window || location.origin !== __ORIGIN__) return;
  const handler = window.webkit.messageHandlers.__HANDLER__;
  const reply = (answer) =>
    document.dispatchEvent(new CustomEvent("plinthwick-bridge-reply", { detail: JSON.stringify(answer) }));
  const send = (call) =>
    handler.postMessage(globalThis.__plinthwickWindowToken + " " + String(call.text)).then(
      (ok) => reply({ id: call.id, ok }),
      (error) => reply({ id: call.id, error: String(error && error.message !== undefined ? error.message : error) }));
  const waiting = [];
  globalThis.__plinthwickIdentified = () => { for (const call of waiting.splice(0)) send(call); };
  document.addEventListener("plinthwick-bridge-call", (e) => {
    let call;
    try { call = JSON.parse(e.detail); } catch { return; }
    if (typeof globalThis.__plinthwickWindowToken === "string") send(call); else waiting.push(call);
  });
})();)JS";

std::string substitute(std::string text, std::string_view placeholder, std::string_view value) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::string quoted(std::string_view text) {
    return Json(std::string(text)).dump();
}

}  // namespace

std::string page_api_script(std::string_view window_label, std::optional<std::string_view> popup_label,
                            bool software_rendering) {
    auto script = substitute(std::string(page_api_source), "__ORIGIN__", quoted(app_origin));
    script = substitute(std::move(script), "__SOFTWARE_RENDERING__", software_rendering ? "true" : "false");
    script = substitute(std::move(script), "__POPUP_LABEL__", popup_label ? quoted(*popup_label) : "null");
    return substitute(std::move(script), "__LABEL__", quoted(window_label));
}

std::string window_token_script(std::string_view token) {
    return "if (globalThis.__plinthwickWindowToken === undefined) globalThis.__plinthwickWindowToken = " +
           quoted(token) + "; globalThis.__plinthwickIdentified?.();";
}

std::string new_window_token() {
    std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char word[9];
        std::snprintf(word, sizeof word, "%08x", static_cast<unsigned>(random()));
        token += word;
    }
    return token;
}

std::optional<WindowMessage> split_window_message(std::string_view text) {
    auto space = text.find(' ');
    if (space == std::string_view::npos || space == 0) return std::nullopt;
    return WindowMessage{text.substr(0, space), text.substr(space + 1)};
}

std::string bridge_world_script() {
    auto script = substitute(std::string(bridge_world_source), "__ORIGIN__", quoted(app_origin));
    return substitute(std::move(script), "__HANDLER__", bridge_handler);
}

std::string deliver_event_script(std::string_view event, const std::string& payload_json,
                                 std::string_view source_label) {
    return "window.__PLINTHWICK_SHELL__&&window.__PLINTHWICK_SHELL__.__event({event:" + quoted(event) +
           ",payload:" + payload_json + ",windowLabel:" + quoted(source_label) + "})";
}

std::string deliver_channel_script(std::uint64_t channel_id, const std::string& message_json) {
    return "window.__PLINTHWICK_SHELL__&&window.__PLINTHWICK_SHELL__.__channel(" + std::to_string(channel_id) + "," +
           message_json + ")";
}

}  // namespace plinthwick::shell
