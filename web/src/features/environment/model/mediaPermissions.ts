import { desktopErrorCode, invokeDesktop, isDesktopApp } from "@/platform/shell/desktop";
import { MEDIA_ERROR_KEYS, mediaErrorMessageKey } from "./mediaErrors";

export const MEDIA_KINDS = ["microphone", "camera", "screen"] as const;
export type MediaKind = (typeof MEDIA_KINDS)[number];
export type MediaPermissionState = "denied" | "granted" | "prompt" | "restricted" | "on-demand";
export type MediaPermissions = Record<MediaKind, MediaPermissionState>;
/** A request's outcome; errorKey names the device failure that a granted state still met. */
export type MediaPermissionAnswer = { status: MediaPermissionState; errorKey?: string };

// The native side answers each state as its code.
const STATES: MediaPermissionState[] = ["denied", "granted", "prompt", "restricted", "on-demand"];

export const INVALID_PERMISSION_STATUS = "Invalid native media permission status";

function stateOf(code: unknown): MediaPermissionState {
  const state = typeof code === "number" && Number.isInteger(code) ? STATES[code] : undefined;
  if (!state) throw new Error(INVALID_PERMISSION_STATUS);
  return state;
}

export const UNKNOWN_PERMISSIONS: MediaPermissions = { microphone: "prompt", camera: "prompt", screen: "prompt" };

/** This computer's media permission states (all "prompt" outside the desktop application). */
export async function loadMediaPermissions(): Promise<MediaPermissions> {
  if (!isDesktopApp()) return UNKNOWN_PERMISSIONS;
  const codes = await invokeDesktop<unknown[]>("media_permission_status");
  return { microphone: stateOf(codes[0]), camera: stateOf(codes[1]), screen: stateOf(codes[2]) };
}

type CapturedTrack = { id: string };

/** Opens the device once and lets it go at once: a grant is real only when the device starts. */
async function verifyByCapture(kind: "microphone" | "camera"): Promise<void> {
  const tracks = await invokeDesktop<CapturedTrack[]>("native_media_capture", {
    audio: kind === "microphone",
    video: kind === "camera",
    constraints: {},
  });
  await Promise.all((tracks ?? []).map((track) => invokeDesktop("native_media_stop", { id: track.id })));
}

/** Asks for one permission; the state it ended in and, when the device still failed, that failure's key. */
export async function requestMediaPermission(kind: MediaKind): Promise<MediaPermissionAnswer> {
  const status = stateOf(await invokeDesktop<number>("request_media_permission", { kind }));
  if (kind === "screen" || status === "denied" || status === "restricted") return { status };
  try {
    await verifyByCapture(kind);
    return { status: "granted" };
  } catch (failure) {
    // A build without the native capture cannot check the device: the system's answer stands.
    if (desktopErrorCode(failure) === "not-available") return { status };
    const errorKey = mediaErrorMessageKey(failure);
    return { status: errorKey === MEDIA_ERROR_KEYS.denied ? "denied" : status, errorKey };
  }
}

/** The first kind still to be allowed, else "screen". */
export function activePermissionKind(permissions: MediaPermissions): MediaKind {
  return MEDIA_KINDS.find((kind) => !["granted", "on-demand"].includes(permissions[kind])) ?? "screen";
}
