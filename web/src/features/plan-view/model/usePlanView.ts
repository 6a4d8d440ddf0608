// The plan page's data: the project's current plan with its phases and task
// links, kept fresh every 15 seconds and whenever the plan or the tasks
// change, one operation at a time on it, and the edit of a new version,
// which keeps the version it started from while reloads come in.
import { useCallback, useEffect, useRef, useState } from "react";
import {
  loadProjectPlans,
  PROJECT_PLAN_CHANGED_EVENT,
  type EditablePlan,
  type ProjectPlan,
  type ProjectPlans,
} from "@/features/project-plan";
import { TASKS_CHANGED_EVENT } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";

const RELOAD_MS = 15_000;

/** A new version being edited: the plan it started from and the edited document. */
export interface PlanEdit {
  base: ProjectPlan;
  document: EditablePlan;
  dirty: boolean;
}

function errorText(error: unknown): string {
  return error instanceof Error && error.message ? error.message : translate("projectPlan.actionFailed");
}

export function usePlanView(projectId: string, active: boolean) {
  const [plans, setPlans] = useState<ProjectPlans | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [edit, setEdit] = useState<PlanEdit | null>(null);
  const loads = useRef(0);
  const busyRef = useRef(false);

  const refresh = useCallback(async () => {
    const load = ++loads.current;
    try {
      const loaded = await loadProjectPlans(projectId);
      if (load !== loads.current) return;
      setPlans(loaded);
      setError(null);
    } catch (failure) {
      if (load === loads.current) setError(errorText(failure));
    } finally {
      if (load === loads.current) setLoading(false);
    }
  }, [projectId]);

  useEffect(() => {
    if (!active) return;
    void refresh();
    const timer = setInterval(() => void refresh(), RELOAD_MS);
    const onChange = (event: Event) => {
      const detail = (event as CustomEvent<{ projectId?: string }>).detail;
      if (!detail?.projectId || detail.projectId === projectId) void refresh();
    };
    window.addEventListener(PROJECT_PLAN_CHANGED_EVENT, onChange);
    window.addEventListener(TASKS_CHANGED_EVENT, onChange);
    return () => {
      clearInterval(timer);
      window.removeEventListener(PROJECT_PLAN_CHANGED_EVENT, onChange);
      window.removeEventListener(TASKS_CHANGED_EVENT, onChange);
    };
  }, [active, projectId, refresh]);

  /** Runs one operation, then reloads; false when another runs or it failed (its error is shown). */
  const mutate = useCallback(
    async (operation: () => Promise<unknown>): Promise<boolean> => {
      if (busyRef.current) return false;
      busyRef.current = true;
      setBusy(true);
      loads.current += 1;
      try {
        await operation();
        setError(null);
        setEdit(null);
        await refresh();
        return true;
      } catch (failure) {
        setError(errorText(failure));
        return false;
      } finally {
        busyRef.current = false;
        setBusy(false);
      }
    },
    [refresh],
  );

  const startEdit = useCallback(
    (plan: ProjectPlan, document: EditablePlan) => setEdit({ base: plan, document, dirty: false }),
    [],
  );
  const changeEdit = useCallback(
    (document: EditablePlan) => setEdit((open) => (open ? { ...open, document, dirty: true } : open)),
    [],
  );
  const discardEdit = useCallback(() => setEdit(null), []);

  return { plans, loading, error, setError, busy, refresh, mutate, edit, startEdit, changeEdit, discardEdit };
}
