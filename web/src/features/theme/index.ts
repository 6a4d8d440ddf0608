// The light, dark or system colour theme.
export { ThemeSelect } from "./components/ThemeSelect";
export { startThemeController, type ResolvedTheme, type ThemePreference } from "./themeController";
export { useResolvedTheme, useThemePreference } from "./useTheme";
