import { useSyncExternalStore } from "react";
import { currentThemePreference, resolvedTheme, subscribeTheme } from "./themeController";

export function useThemePreference() {
  return useSyncExternalStore(subscribeTheme, currentThemePreference, () => "system" as const);
}

export function useResolvedTheme() {
  return useSyncExternalStore(subscribeTheme, resolvedTheme, () => "light" as const);
}
