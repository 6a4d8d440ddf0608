import { parseJsonObject, type PersistedSetting } from "@/platform/store/persistedSetting";

export type RunFavorites = Record<string, string[]>;

// Per folder, the display texts of its favourite run commands; kept per user.
export const RUN_FAVORITES_SETTING: PersistedSetting<RunFavorites> = {
  key: "plinthwick-project-run-favorites",
  event: "plinthwick-project-run-favorites",
  parse: (raw) => {
    const favorites: RunFavorites = {};
    for (const [folder, value] of Object.entries(parseJsonObject(raw))) {
      if (Array.isArray(value) && value.every((entry) => typeof entry === "string")) favorites[folder] = value;
    }
    return favorites;
  },
};

/** The folder's favourites with `command` added, or removed when it was one. */
export function toggledFavorite(favorites: RunFavorites, folder: string, command: string): RunFavorites {
  const current = favorites[folder] ?? [];
  const next = current.includes(command) ? current.filter((entry) => entry !== command) : [...current, command];
  const { [folder]: _dropped, ...others } = favorites;
  return next.length ? { ...others, [folder]: next } : others;
}
