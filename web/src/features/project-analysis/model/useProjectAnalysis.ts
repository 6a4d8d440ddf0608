// The analysis page's data: the project's analysis record, kept fresh every
// 15 seconds and whenever the analysis or the plan changes, whether this
// computer can write its documents, and one operation at a time on it.
import { useCallback, useEffect, useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import { PROJECT_PLAN_CHANGED_EVENT } from "@/features/project-plan";
import { useProjectLocalPaths } from "@/features/projects-store";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import {
  loadProjectAnalysisOfProject,
  MissingPublishedAnalysisError,
  PROJECT_ANALYSIS_CHANGED_EVENT,
  type AnalysisRecord,
} from "../api/analysisStore";

const RELOAD_MS = 15_000;

const errorText = (error: unknown, fallback: string) =>
  error instanceof Error && error.message ? error.message : translate(fallback);

/** Whether documents can be written here: the desktop application with the project's folder set. */
export function useDocumentReadiness(projectId: string) {
  const { paths } = useProjectLocalPaths();
  const folder = paths[projectId]?.trim() || null;
  const desktop = isDesktopApp();
  const localReady = desktop && folder !== null;
  const reason = localReady
    ? null
    : translate(desktop ? "projectAnalysis.folderNeeded" : "projectAnalysis.desktopNeeded");
  return { localReady, folder: localReady ? folder : null, reason };
}

const sameRecord = (a: AnalysisRecord | null, b: AnalysisRecord | null) =>
  a !== null &&
  b !== null &&
  a.id === b.id &&
  a.updated_at === b.updated_at &&
  a.revision === b.revision &&
  a.publishedRevision === b.publishedRevision &&
  a.pendingResponseCount === b.pendingResponseCount;

export function useProjectAnalysis(projectId: string, active: boolean) {
  const { currentAccount } = useAuth();
  const [analysis, setAnalysis] = useState<AnalysisRecord | null>(null);
  const [missingDocument, setMissingDocument] = useState<MissingPublishedAnalysisError | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const loads = useRef(0);
  const busyRef = useRef(false);

  const refresh = useCallback(async () => {
    const load = ++loads.current;
    try {
      const loaded = await loadProjectAnalysisOfProject(projectId);
      if (load !== loads.current) return;
      setAnalysis((previous) => (sameRecord(previous, loaded) ? previous : loaded));
      setMissingDocument(null);
      setLoadError(null);
    } catch (failure) {
      if (load !== loads.current) return;
      if (failure instanceof MissingPublishedAnalysisError) {
        setMissingDocument(failure);
        setAnalysis(null);
      } else setLoadError(errorText(failure, "projectAnalysis.loadFailed"));
    } finally {
      if (load === loads.current) setLoading(false);
    }
  }, [projectId]);

  useEffect(() => {
    if (!active || !currentAccount) return;
    void refresh();
    const timer = setInterval(() => {
      if (!busyRef.current) void refresh();
    }, RELOAD_MS);
    const onChange = (event: Event) => {
      const detail = (event as CustomEvent<{ projectId?: string }>).detail;
      if (!busyRef.current && (!detail?.projectId || detail.projectId === projectId)) void refresh();
    };
    window.addEventListener(PROJECT_ANALYSIS_CHANGED_EVENT, onChange);
    window.addEventListener(PROJECT_PLAN_CHANGED_EVENT, onChange);
    return () => {
      clearInterval(timer);
      window.removeEventListener(PROJECT_ANALYSIS_CHANGED_EVENT, onChange);
      window.removeEventListener(PROJECT_PLAN_CHANGED_EVENT, onChange);
    };
  }, [active, currentAccount, projectId, refresh]);

  /** Runs one operation, then reloads; false when another runs or it failed (its error is kept). */
  const run = useCallback(
    async (operation: () => Promise<unknown>, fallback = "projectAnalysis.saveFailed"): Promise<boolean> => {
      if (busyRef.current) return false;
      busyRef.current = true;
      setBusy(true);
      loads.current += 1;
      try {
        await operation();
        setError(null);
        return true;
      } catch (failure) {
        setError(errorText(failure, fallback));
        return false;
      } finally {
        busyRef.current = false;
        setBusy(false);
        await refresh();
      }
    },
    [refresh],
  );

  return { analysis, missingDocument, loading, busy, loadError, error, setError, refresh, run };
}
