// The translation key of a failed camera or microphone capture, by the
// failure's DOM exception name (or the name its text starts with, as the
// native capture reports it).

export const MEDIA_ERROR_KEYS = {
  denied: "users.videoCallDevicesDenied",
  missing: "users.videoCallDevicesMissing",
  unreadable: "users.videoCallDevicesUnreadable",
  constraints: "users.videoCallConstraintsFailed",
  failed: "users.videoCallCaptureFailed",
} as const;

const KEY_BY_NAME: Record<string, string> = {
  NotAllowedError: MEDIA_ERROR_KEYS.denied,
  SecurityError: MEDIA_ERROR_KEYS.denied,
  NotFoundError: MEDIA_ERROR_KEYS.missing,
  NotReadableError: MEDIA_ERROR_KEYS.unreadable,
  AbortError: MEDIA_ERROR_KEYS.unreadable,
  OverconstrainedError: MEDIA_ERROR_KEYS.constraints,
};

function failureName(error: unknown): string {
  if (!error || typeof error !== "object") return "";
  const { name, message } = error as { name?: unknown; message?: unknown };
  if (typeof name === "string" && name in KEY_BY_NAME) return name;
  const text = typeof message === "string" ? message : "";
  return Object.keys(KEY_BY_NAME).find((known) => text.startsWith(known)) ?? "";
}

/** A failure that names its own key keeps it; any other is keyed by its exception name. */
export function mediaErrorMessageKey(error: unknown): string {
  const own = error && typeof error === "object" ? (error as { messageKey?: unknown }).messageKey : undefined;
  if (typeof own === "string" && own) return own;
  return KEY_BY_NAME[failureName(error)] ?? MEDIA_ERROR_KEYS.failed;
}
