// This installation's identity as a runner: a device id that survives
// restarts (the page's own local storage, which the desktop shell keeps in
// its persistent web data folder) and the platform label of the computer.

export const DESKTOP_DEVICE_ID_KEY = "plinthwick-desktop-device-id";
const DEVICE_ID_SHAPE = /^[A-Za-z0-9_-]{8,80}$/;

/** The stored device id, or a new random one stored in its place when it is missing or malformed. */
export function getDesktopDeviceId(storage: Storage = window.localStorage): string {
  const stored = storage.getItem(DESKTOP_DEVICE_ID_KEY);
  if (stored && DEVICE_ID_SHAPE.test(stored)) return stored;
  const created = crypto.randomUUID();
  storage.setItem(DESKTOP_DEVICE_ID_KEY, created);
  return created;
}

/** The platform label of a browser's user-agent text. */
export function desktopPlatformLabel(userAgent: string | null | undefined = globalThis.navigator?.userAgent): string {
  const text = userAgent ?? "";
  if (/mac/i.test(text)) return "macOS";
  if (/Win/.test(text)) return "Windows";
  if (/Linux/.test(text)) return "Linux";
  return "Desktop";
}
