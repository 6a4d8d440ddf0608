import type { ModelChoice } from "@/features/agents";
import { readPersistedSetting, writePersistedSetting, type PersistedSetting } from "@/platform/store/persistedSetting";
import { completeChoice } from "./agentChoice";

export type TaskModelChoices = Record<string, ModelChoice>;

/** Only complete choices, trimmed; anything unreadable reads as none. */
export function parseTaskModelChoices(raw: string | null): TaskModelChoices {
  let value: unknown;
  try {
    value = raw ? JSON.parse(raw) : {};
  } catch {
    return {};
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) return {};
  const choices: TaskModelChoices = {};
  for (const [taskId, entry] of Object.entries(value as Record<string, unknown>)) {
    const choice = completeChoice(entry as Partial<ModelChoice> | null);
    if (choice) choices[taskId] = choice;
  }
  return choices;
}

export const taskModelsSetting: PersistedSetting<TaskModelChoices> = {
  key: "plinthwick-code-task-models",
  event: "plinthwick-task-models",
  parse: parseTaskModelChoices,
  structured: true,
};

/** The task's stored model, else the fallback when it is complete, else null. */
export function taskModelChoice(
  taskId: string,
  fallback: Partial<ModelChoice> | null | undefined,
  user: string | null,
): ModelChoice | null {
  return readPersistedSetting(taskModelsSetting, user)[taskId] ?? completeChoice(fallback);
}

/** Stores a task's model choice; an incomplete one removes it. */
export function setTaskModelChoice(taskId: string, choice: Partial<ModelChoice> | null, user: string | null): void {
  const { [taskId]: _previous, ...others } = readPersistedSetting(taskModelsSetting, user);
  const complete = completeChoice(choice);
  void writePersistedSetting(taskModelsSetting, complete ? { ...others, [taskId]: complete } : others, user);
}
