// The account settings: what every project of the current account shares.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
// The page and its sections load when first shown.
export const AccountSettingsPage = preloadableLazy(() =>
  import("./components/AccountSettingsPage").then((module) => module.AccountSettingsPage),
);
export const ColumnsSection = preloadableLazy(() =>
  import("./components/ColumnsSection").then((module) => module.ColumnsSection),
);
export const TagsSection = preloadableLazy(() =>
  import("./components/TagsSection").then((module) => module.TagsSection),
);
export const GamesSection = preloadableLazy(() =>
  import("./components/GamesSection").then((module) => module.GamesSection),
);
export const SkillsSection = preloadableLazy(() =>
  import("./components/SkillsSection").then((module) => module.SkillsSection),
);
export const McpSection = preloadableLazy(() => import("./components/McpSection").then((module) => module.McpSection));
// The skill editor and checks serve the personal skills of the profile too.
export { SkillEditor } from "./components/SkillEditor";
export { checkSkillInput, type SkillInput } from "./model/skillTexts";
export { SkillList } from "./components/SkillList";
export { useSkillEditing } from "./model/useSkillEditing";
