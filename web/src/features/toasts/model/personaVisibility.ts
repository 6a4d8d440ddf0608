// Whether the persona window shows: the toasts go to it while it does. The
// persona feature switches it; this lower layer only reads it.
import type { PersistedSetting } from "@/platform/store/persistedSetting";

export const desktopTobbinVisible: PersistedSetting<boolean> = {
  key: "plinthwick:desktop-tobbin-visible",
  event: "plinthwick:desktop-tobbin-visibility-changed",
  parse: (raw) => raw !== "false",
  serialize: (value) => (value ? "true" : "false"),
};
