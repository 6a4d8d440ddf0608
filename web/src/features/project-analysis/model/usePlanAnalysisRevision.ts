// Which analysis revision the project's current plan was made from, kept
// fresh every 15 seconds and when the plan changes.
import { useEffect, useState } from "react";
import { loadProjectPlans, PROJECT_PLAN_CHANGED_EVENT } from "@/features/project-plan";

const RELOAD_EVERY_MS = 15_000;

export interface PlannedAnalysis {
  id: string;
  revision: number;
}

/** The analysis embedded in a stored plan document, when it names one. */
export function plannedAnalysisOf(stored: unknown): PlannedAnalysis | null {
  const analysis = (stored as { analysis?: { id?: unknown; revision?: unknown } } | null)?.analysis;
  if (typeof analysis?.id !== "string" || typeof analysis.revision !== "number") return null;
  return { id: analysis.id, revision: analysis.revision };
}

/** null while there is no plan (or it cannot be read). */
export function usePlanAnalysisRevision(projectId: string, enabled: boolean): PlannedAnalysis | null {
  const [planned, setPlanned] = useState<PlannedAnalysis | null>(null);
  useEffect(() => {
    if (!enabled) return;
    let live = true;
    const load = () =>
      loadProjectPlans(projectId)
        .then(({ plan }) => {
          if (!live) return;
          const found = plan ? plannedAnalysisOf(plan.stored) : null;
          setPlanned((current) =>
            current?.id === found?.id && current?.revision === found?.revision ? current : found,
          );
        })
        .catch(() => live && setPlanned(null));
    void load();
    const timer = window.setInterval(load, RELOAD_EVERY_MS);
    const onChange = (event: Event) => {
      const changed = (event as CustomEvent<{ projectId?: string }>).detail?.projectId;
      if (!changed || changed === projectId) void load();
    };
    window.addEventListener(PROJECT_PLAN_CHANGED_EVENT, onChange);
    return () => {
      live = false;
      window.clearInterval(timer);
      window.removeEventListener(PROJECT_PLAN_CHANGED_EVENT, onChange);
    };
  }, [projectId, enabled]);
  return planned;
}
