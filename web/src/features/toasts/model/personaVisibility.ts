// Whether the desktop persona is shown: its switch writes it, and the main
// window's toaster forwards its toasts to the persona while it is.
import type { PersistedSetting } from "@/platform/store/persistedSetting";

export const desktopTobbinVisible: PersistedSetting<boolean> = {
  key: "plinthwick:desktop-tobbin-visible",
  event: "plinthwick:desktop-tobbin-visibility-changed",
  parse: (raw) => raw !== "false",
  serialize: (value) => (value ? "true" : "false"),
};
