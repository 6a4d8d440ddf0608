import { readPersistedSetting, type PersistedSetting } from "@/platform/store/persistedSetting";

/** A setting's value read back from `stored`, its text in the browser's storage (null: absent). */
export function readSettingFrom<T>(setting: PersistedSetting<T>, stored: string | null): T {
  if (stored !== null) window.localStorage.setItem(setting.key, stored);
  return setting.structured ? setting.parse(stored) : readPersistedSetting(setting);
}
