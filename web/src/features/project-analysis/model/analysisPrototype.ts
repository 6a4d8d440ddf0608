// The analysis page's prototype: whether the confirmed prototype is older
// than the analysis or the plan, the creative table's theme, and which
// remembered table may be opened again.
import type { ProjectPrototype, PrototypeTableState } from "@/features/prototypes";

export const THEME_MAX = 150;

export const prototypeSessionKey = (projectId: string) => `plinthwick:analysis-prototype:v4:${projectId}`;

export interface PrototypeTarget {
  projectId: string;
  analysisId: string;
  analysisRevision: number;
}

export interface RememberedPrototypeTable extends PrototypeTarget {
  sessionId: string;
}

export type PrototypeAge = "current" | "analysisNewer" | "planNewer";

/** What has moved on since the prototype was confirmed: the analysis first, then the plan. */
export function prototypeAge(
  prototype: Pick<ProjectPrototype, "analysis_id" | "analysis_revision" | "plan_version">,
  analysis: { id: string; revision: number },
  planVersion: number | null,
): PrototypeAge {
  const sameAnalysis = prototype.analysis_id === analysis.id;
  if (!sameAnalysis || (prototype.analysis_revision ?? 0) < analysis.revision) return "analysisNewer";
  if (planVersion !== null && (prototype.plan_version ?? 0) < planVersion) return "planNewer";
  return "current";
}

/** The theme cut to the table's limit, ending in "…" when it was longer. */
export function cutTheme(theme: string): string {
  const trimmed = theme.trim();
  return trimmed.length <= THEME_MAX ? trimmed : `${trimmed.slice(0, THEME_MAX - 1)}…`;
}

/** The remembered table, when it is still open and was started for the same project, analysis and revision. */
export function reusableTable(
  remembered: RememberedPrototypeTable | null,
  target: PrototypeTarget,
  state: PrototypeTableState | null,
): string | null {
  if (!remembered || !state) return null;
  const sameTarget =
    remembered.projectId === target.projectId &&
    remembered.analysisId === target.analysisId &&
    remembered.analysisRevision === target.analysisRevision;
  const sameTable =
    state.status === "active" &&
    state.project_id === target.projectId &&
    state.analysis_id === target.analysisId &&
    state.analysis_revision === target.analysisRevision;
  return sameTarget && sameTable ? remembered.sessionId : null;
}

/** The remembered table as stored, or null when nothing (or something unreadable) is there. */
export function readRememberedTable(stored: string | null): RememberedPrototypeTable | null {
  if (!stored) return null;
  try {
    const value = JSON.parse(stored) as Partial<RememberedPrototypeTable>;
    const valid =
      typeof value.sessionId === "string" &&
      typeof value.projectId === "string" &&
      typeof value.analysisId === "string" &&
      typeof value.analysisRevision === "number";
    return valid ? (value as RememberedPrototypeTable) : null;
  } catch {
    return null;
  }
}
