import { invokeDesktop, isDesktopApp } from "@/platform/shell/desktop";

export const MEDIA_KINDS = ["microphone", "camera", "screen"] as const;
export type MediaKind = (typeof MEDIA_KINDS)[number];
export type MediaPermissionState = "denied" | "granted" | "prompt" | "restricted" | "on-demand";
export type MediaPermissions = Record<MediaKind, MediaPermissionState>;

// The native side answers each state as its code.
const STATES: MediaPermissionState[] = ["denied", "granted", "prompt", "restricted", "on-demand"];

function stateOf(code: unknown): MediaPermissionState {
  return typeof code === "number" && STATES[code] ? STATES[code] : "prompt";
}

export const UNKNOWN_PERMISSIONS: MediaPermissions = { microphone: "prompt", camera: "prompt", screen: "prompt" };

/** This computer's media permission states (all "prompt" outside the desktop application). */
export async function loadMediaPermissions(): Promise<MediaPermissions> {
  if (!isDesktopApp()) return UNKNOWN_PERMISSIONS;
  const codes = await invokeDesktop<unknown[]>("media_permission_status");
  return { microphone: stateOf(codes[0]), camera: stateOf(codes[1]), screen: stateOf(codes[2]) };
}

/** Asks for one permission; the state it ended in. */
export async function requestMediaPermission(kind: MediaKind): Promise<MediaPermissionState> {
  return stateOf(await invokeDesktop<number>("request_media_permission", { kind }));
}

/** The first kind still to be allowed, else "screen". */
export function activePermissionKind(permissions: MediaPermissions): MediaKind {
  return MEDIA_KINDS.find((kind) => !["granted", "on-demand"].includes(permissions[kind])) ?? "screen";
}
