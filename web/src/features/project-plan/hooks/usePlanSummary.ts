import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { agentErrorMessage } from "@/features/agents";
import { useAuth } from "@/features/auth";
import { PROJECT_PLAN_CHANGED_EVENT } from "../api/planQuery";
import { TASKS_CHANGED_EVENT } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";
import { loadPlanTaskDetails, type PlanDetails } from "../api/planDetails";

const RELOAD_EVERY_MS = 15_000;
const EMPTY: PlanDetails = { plan: null, phases: [], links: [], taskDetails: new Map() };

interface SummaryState {
  key: string | null;
  data: PlanDetails;
  error: string | null;
}

/**
 * The project's current plan with its task details, kept fresh while
 * enabled: every 15 seconds and when the plan or the project's tasks change.
 * One load runs at a time; whatever asks for a reload meanwhile is served by
 * one more load right after it.
 */
export function usePlanSummary(projectId: string, enabled: boolean) {
  const { currentAccount, user } = useAuth();
  const userId = user?.id ?? null;
  const key = enabled && currentAccount && userId ? [currentAccount.id, userId, projectId].join(":") : null;
  const [state, setState] = useState<SummaryState>({ key: null, data: EMPTY, error: null });
  const reload = useRef<() => void>(() => {});

  useEffect(() => {
    if (!key || !userId) return;
    let disposed = false;
    let running = false;
    let again = false;
    const load = async () => {
      if (running) {
        again = true;
        return;
      }
      running = true;
      do {
        again = false;
        try {
          const data = await loadPlanTaskDetails(projectId, userId);
          if (!disposed) setState({ key, data, error: null });
        } catch (error) {
          const message = agentErrorMessage(error, translate("projectPlan.actionFailed"));
          if (!disposed) setState((old) => ({ key, data: old.key === key ? old.data : EMPTY, error: message }));
        }
      } while (again && !disposed);
      running = false;
    };
    const onChange = (event: Event) => {
      if ((event as CustomEvent<{ projectId?: string } | null>).detail?.projectId === projectId) void load();
    };
    reload.current = () => void load();
    void load();
    const timer = setInterval(() => void load(), RELOAD_EVERY_MS);
    window.addEventListener(PROJECT_PLAN_CHANGED_EVENT, onChange);
    window.addEventListener(TASKS_CHANGED_EVENT, onChange);
    return () => {
      disposed = true;
      reload.current = () => {};
      clearInterval(timer);
      window.removeEventListener(PROJECT_PLAN_CHANGED_EVENT, onChange);
      window.removeEventListener(TASKS_CHANGED_EVENT, onChange);
    };
  }, [key, projectId, userId]);

  const refresh = useCallback(() => reload.current(), []);
  const current = key !== null && state.key === key;
  // One object per answer: the overview is recomputed from it, which must not happen on every render.
  return useMemo(
    () => ({
      ...(current ? state.data : EMPTY),
      error: current ? state.error : null,
      loading: key !== null && !current,
      refresh,
    }),
    [current, state, key, refresh],
  );
}
