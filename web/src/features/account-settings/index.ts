// The account settings: what every project of the current account shares.
export { AccountSettingsPage } from "./components/AccountSettingsPage";
export { ColumnsSection } from "./components/ColumnsSection";
export { TagsSection } from "./components/TagsSection";
export { GamesSection } from "./components/GamesSection";
export { SkillsSection } from "./components/SkillsSection";
export { McpSection } from "./components/McpSection";
// The skill editor and checks serve the personal skills of the profile too.
export { SkillEditor } from "./components/SkillEditor";
export { checkSkillInput, type SkillInput } from "./model/skillTexts";
export { SkillList } from "./components/SkillList";
export { useSkillEditing } from "./model/useSkillEditing";
