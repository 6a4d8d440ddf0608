import { isDesktopApp } from "@/platform/shell/desktop";

export const SERVICE_WORKER_PATH = "/sw.js";

/** Gives the browser deployment an offline copy of the page; failures are of no consequence. */
export function registerServiceWorker(): void {
  if (isDesktopApp() || typeof navigator === "undefined" || !("serviceWorker" in navigator)) return;
  navigator.serviceWorker.register(SERVICE_WORKER_PATH).catch(() => undefined);
}
