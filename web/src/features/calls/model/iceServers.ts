// The STUN and TURN servers a call's peer may use, from the page's build settings.
import type { IceConfig } from "./nativePeer";

const PUBLIC_PREFIX = "VITE_";

function setting(env: Record<string, unknown>, key: string): string {
  const value = key in env ? env[key] : env[PUBLIC_PREFIX + key];
  return typeof value === "string" ? value.trim() : "";
}

export function buildIceServers(env: Record<string, unknown> = import.meta.env): IceConfig[] {
  const servers: IceConfig[] = [];
  const stun = setting(env, "WEBRTC_STUN_URL");
  if (stun) servers.push({ urls: stun });
  const turn = setting(env, "WEBRTC_TURN_URL");
  const username = setting(env, "WEBRTC_TURN_USERNAME");
  const credential = setting(env, "WEBRTC_TURN_CREDENTIAL");
  if (turn && username && credential) servers.push({ urls: turn, username, credential });
  return servers;
}

/**
 * SFU sessions use the same deployment's servers: no public STUN server is
 * built in, so a page never reaches a third party nobody configured.
 */
export function sfuIceServers(env: Record<string, unknown> = import.meta.env): IceConfig[] {
  return buildIceServers(env);
}
