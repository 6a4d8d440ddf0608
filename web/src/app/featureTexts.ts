import { registerTexts } from "@/platform/i18n/translator";
import { agentSettingsTexts } from "@/features/agents";
import { tasksTexts } from "@/features/tasks";

/** Hands every feature's dictionaries to the translator. */
export function registerFeatureTexts(): void {
  registerTexts(tasksTexts);
  registerTexts(agentSettingsTexts);
}
