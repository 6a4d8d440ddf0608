// The project's analysis record as the plan page sees it: loaded on mount,
// again whenever the analysis changes and, when asked, at a fixed interval.
import { useCallback, useEffect, useState } from "react";
import {
  loadProjectAnalysisOfProject,
  PROJECT_ANALYSIS_CHANGED_EVENT,
  type AnalysisRecord,
} from "@/features/project-analysis";

/** undefined while the first load runs; null when there is no analysis or it cannot be read. */
export function useAnalysisRecord(projectId: string, reloadMs?: number) {
  const [record, setRecord] = useState<AnalysisRecord | null | undefined>(undefined);
  const load = useCallback(() => loadProjectAnalysisOfProject(projectId).catch(() => null), [projectId]);
  useEffect(() => {
    let live = true;
    const reload = () => void load().then((loaded) => live && setRecord(loaded));
    reload();
    const timer = reloadMs ? window.setInterval(reload, reloadMs) : undefined;
    window.addEventListener(PROJECT_ANALYSIS_CHANGED_EVENT, reload);
    return () => {
      live = false;
      window.clearInterval(timer);
      window.removeEventListener(PROJECT_ANALYSIS_CHANGED_EVENT, reload);
    };
  }, [load, reloadMs]);
  /** Reads the record now and hands it back as well. */
  const reload = useCallback(async () => {
    const loaded = await load();
    setRecord(loaded);
    return loaded;
  }, [load]);
  return { record, reload };
}
