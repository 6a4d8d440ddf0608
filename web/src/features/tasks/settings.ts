// How tasks are run and shown: each task's model, the chat mode and the Gantt chart's views.
import {
  type PersistedSetting,
  isRecord,
  oneOfOrDefault,
  parseJsonObject,
  trimmedText,
} from "@/platform/store/persistedSetting";

export type TaskModel = { provider: string; model: string };
export const taskModels: PersistedSetting<Record<string, TaskModel>> = {
  key: "plinthwick-code-task-models",
  event: "plinthwick-task-models",
  structured: true,
  parse: (raw) => {
    const entries: Record<string, TaskModel> = {};
    for (const [id, value] of Object.entries(parseJsonObject(raw))) {
      if (!isRecord(value)) continue;
      const provider = trimmedText(value.provider);
      const model = trimmedText(value.model);
      if (provider && model) entries[id] = { provider, model };
    }
    return entries;
  },
};

export type ChatAgentMode = "ask" | "agent";
export const chatAgentMode: PersistedSetting<ChatAgentMode> = {
  key: "plinthwick-code-chat-mode",
  event: "plinthwick-chat-agent-mode",
  parse: oneOfOrDefault<ChatAgentMode>(["ask", "agent"], "ask"),
  serialize: (value) => value,
};

export type GanttViewMode = "day" | "week" | "month";
export const ganttViewMode: PersistedSetting<GanttViewMode> = {
  key: "gantt-view-mode",
  event: "plinthwick-gantt-view-mode",
  parse: oneOfOrDefault<GanttViewMode>(["day", "week", "month"], "month"),
  serialize: (value) => value,
};

export type GanttDetailLevel = "summary" | "phases";
export const globalGanttDetailLevel: PersistedSetting<GanttDetailLevel> = {
  key: "global-gantt-detail-level",
  event: "plinthwick-global-gantt-detail-level",
  parse: oneOfOrDefault<GanttDetailLevel>(["summary", "phases"], "summary"),
  serialize: (value) => value,
};
