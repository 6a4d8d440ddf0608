/** Build-time settings of the hosted backend, compiled into the page. */
export interface BackendConfig {
  /** The project's base address; its services live under "rest/v1", "auth/v1" ... */
  url: string;
  /** The public client key sent as "apikey" with every request. */
  publishableKey: string;
}

const PUBLISHABLE_KEY_PREFIX = "sb_publishable_";

/** Reads and checks the build settings; missing ones are a build fault. */
export function readBackendConfig(env: Record<string, unknown> = import.meta.env): BackendConfig {
  const url = settingText(env, "VITE_PLINTHWICK_BACKEND_URL").replace(/\/+$/, "");
  const publishableKey = settingText(env, "VITE_PLINTHWICK_PUBLISHABLE_KEY");
  if (!publishableKey.startsWith(PUBLISHABLE_KEY_PREFIX)) {
    console.warn("The backend key is not a publishable key: legacy anonymous JWT keys are deprecated.");
  }
  return { url, publishableKey };
}

function settingText(env: Record<string, unknown>, name: string): string {
  const value = env[name];
  if (typeof value !== "string" || value.trim() === "") {
    throw new Error(`The build setting ${name} is missing: the page cannot reach its backend.`);
  }
  return value.trim();
}
