import { translate } from "@/platform/i18n/translator";
import { PROTOTYPE_CHECK_FRAME, PROTOTYPE_CHECK_TIMEOUT_MS, PROTOTYPE_SANDBOX } from "./limits";
import { parsePrototype, serializePrototype, withPolicy } from "./sanitize";

export const PROTOTYPE_CHECK_MESSAGE = "plinthwick-prototype-check";

function probeScript(token: string): string {
  return `(function(){var failed=false;var token=${JSON.stringify(token)};
addEventListener("error",function(){failed=true},true);
addEventListener("unhandledrejection",function(){failed=true});
addEventListener("load",function(){setTimeout(function(){parent.postMessage({type:${JSON.stringify(
    PROTOTYPE_CHECK_MESSAGE,
  )},token:token,ok:!failed},"*")},0)});})();`;
}

/** The sanitized prototype with the probe that reports how its loading went. */
export function probedPrototype(html: string, token: string): string {
  const doc = parsePrototype(html);
  const policy = withPolicy(doc);
  const script = doc.createElement("script");
  script.textContent = probeScript(token);
  policy.after(script);
  return serializePrototype(doc);
}

function hiddenFrame(): HTMLIFrameElement {
  const frame = document.createElement("iframe");
  frame.setAttribute("sandbox", PROTOTYPE_SANDBOX);
  frame.referrerPolicy = "no-referrer";
  frame.setAttribute("aria-hidden", "true");
  frame.tabIndex = -1;
  frame.setAttribute("inert", "");
  Object.assign(frame.style, {
    position: "fixed",
    left: "-20000px",
    top: "0",
    width: `${PROTOTYPE_CHECK_FRAME.width}px`,
    height: `${PROTOTYPE_CHECK_FRAME.height}px`,
    opacity: "0",
    pointerEvents: "none",
    border: "0",
  });
  return frame;
}

/** Loads the prototype once, hidden, and fails when its scripts throw or it does not finish loading in 5 s. */
export function checkPrototypeRuntime(html: string, signal?: AbortSignal): Promise<void> {
  const token = crypto.randomUUID();
  const document_ = probedPrototype(html, token);
  return new Promise<void>((resolve, reject) => {
    const frame = hiddenFrame();
    const failed = () => new Error(translate("creativeTable.prototype.runtimeFailed"));
    const finish = (outcome: () => void) => {
      window.removeEventListener("message", onMessage);
      signal?.removeEventListener("abort", onAbort);
      window.clearTimeout(timer);
      frame.remove();
      outcome();
    };
    const onMessage = (event: MessageEvent) => {
      const data = event.data as { type?: unknown; token?: unknown; ok?: unknown } | null;
      if (event.source !== frame.contentWindow || data?.type !== PROTOTYPE_CHECK_MESSAGE || data.token !== token)
        return;
      finish(data.ok === true ? resolve : () => reject(failed()));
    };
    const onAbort = () => finish(() => reject(signal?.reason ?? new DOMException("Aborted", "AbortError")));
    const timer = window.setTimeout(() => finish(() => reject(failed())), PROTOTYPE_CHECK_TIMEOUT_MS);
    if (signal?.aborted) return onAbort();
    window.addEventListener("message", onMessage);
    signal?.addEventListener("abort", onAbort);
    frame.srcdoc = document_;
    document.body.append(frame);
  });
}
