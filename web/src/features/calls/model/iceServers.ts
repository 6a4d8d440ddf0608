// The STUN and TURN servers a call's peer may use. The page's build settings
// name at most a STUN server; relay credentials never ship with the page:
// the backend mints short-lived ones per user ("call-ice-servers").
import type { IceConfig } from "./nativePeer";

const PUBLIC_PREFIX = "VITE_";

function setting(env: Record<string, unknown>, key: string): string {
  const value = key in env ? env[key] : env[PUBLIC_PREFIX + key];
  return typeof value === "string" ? value.trim() : "";
}

export function buildIceServers(env: Record<string, unknown> = import.meta.env): IceConfig[] {
  const stun = setting(env, "WEBRTC_STUN_URL");
  return stun ? [{ urls: stun }] : [];
}

/**
 * SFU sessions use the same deployment's servers: no public STUN server is
 * built in, so a page never reaches a third party nobody configured.
 */
export function sfuIceServers(env: Record<string, unknown> = import.meta.env): IceConfig[] {
  return buildIceServers(env);
}

export interface MintedIceServers {
  iceServers: IceConfig[];
  /** Seconds the credentials stay valid. */
  ttl: number;
}

function parseMinted(answer: unknown): MintedIceServers | null {
  if (typeof answer !== "object" || answer === null) return null;
  const { iceServers, ttl } = answer as { iceServers?: unknown; ttl?: unknown };
  if (!Array.isArray(iceServers)) return null;
  const servers = iceServers.filter(
    (server): server is IceConfig =>
      typeof server === "object" &&
      server !== null &&
      (typeof server.urls === "string" ||
        (Array.isArray(server.urls) && server.urls.every((url: unknown) => typeof url === "string"))),
  );
  return { iceServers: servers, ttl: typeof ttl === "number" && ttl > 0 ? ttl : 3600 };
}

/**
 * The servers of the next peer: the build's STUN server plus what the backend
 * minted for the user, renewed at half their lifetime. Until the first answer,
 * or when the backend has none, the build's servers alone.
 */
export function createIceServerSource(
  mint: () => Promise<unknown>,
  fallback: IceConfig[] = buildIceServers(),
): { current(): IceConfig[]; stop(): void } {
  let servers = fallback;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;
  const renew = async () => {
    let nextInSeconds = 60;
    try {
      const minted = parseMinted(await mint());
      if (minted && !stopped) {
        const known = new Set(fallback.map((server) => JSON.stringify(server.urls)));
        servers = [...fallback, ...minted.iceServers.filter((server) => !known.has(JSON.stringify(server.urls)))];
        nextInSeconds = Math.max(30, minted.ttl / 2);
      }
    } catch {
      // Calls still work without a relay wherever a direct path exists.
    }
    if (!stopped) timer = setTimeout(() => void renew(), nextInSeconds * 1000);
  };
  void renew();
  return {
    current: () => servers,
    stop() {
      stopped = true;
      if (timer) clearTimeout(timer);
    },
  };
}
