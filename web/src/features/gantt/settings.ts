// What this browser keeps for the Gantt views: the view mode every Gantt
// shares and, per project, the collapsed parents.
import { oneOfOrDefault, parseJsonValue, type PersistedSetting } from "@/platform/store/persistedSetting";
import { GANTT_VIEW_MODES, type GanttViewMode } from "./model/timeline";

export const ganttViewMode: PersistedSetting<GanttViewMode> = {
  key: "gantt-view-mode",
  event: "plinthwick-gantt-view-mode",
  parse: oneOfOrDefault(GANTT_VIEW_MODES, "month"),
  serialize: (mode) => mode,
};

function parseIdList(raw: string | null): string[] {
  const value = parseJsonValue(raw);
  return Array.isArray(value) ? value.filter((id): id is string => typeof id === "string") : [];
}

/** The collapsed task ids of one project's chart. */
export function ganttCollapse(projectId: string): PersistedSetting<string[]> {
  return { key: `gantt-collapse-${projectId}`, event: `plinthwick-gantt-collapse-${projectId}`, parse: parseIdList };
}

export type PortfolioDetail = "summary" | "phases";

/** Whether the portfolio chart shows one bar per project or its phases. */
export const globalGanttDetailLevel: PersistedSetting<PortfolioDetail> = {
  key: "global-gantt-detail-level",
  event: "plinthwick-global-gantt-detail-level",
  parse: oneOfOrDefault(["summary", "phases"] as const, "summary"),
  serialize: (level) => level,
};
