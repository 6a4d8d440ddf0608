import { useCallback, useEffect, useRef, useState } from "react";
import { translate } from "@/platform/i18n/translator";
import {
  loadExtractionJobs,
  loadLearningMetrics,
  loadLearningRuns,
  loadLessons,
  type LearningRun,
} from "../api/memoryApi";
import {
  MEMORY_PAGE_SIZE,
  pageOf,
  type ExtractionJob,
  type LearningMetrics,
  type Lesson,
  type LessonStatus,
} from "../model/memory";

const RELOAD_MS = 15_000;

function messageOf(failure: unknown): string {
  return failure instanceof Error && failure.message ? failure.message : translate("projectMemory.failed");
}

/** The memory of a project for one status, loaded and kept fresh only while the panel is open. */
export function useProjectMemory(projectId: string, open: boolean, status: LessonStatus) {
  const [lessons, setLessons] = useState<Lesson[]>([]);
  const [runs, setRuns] = useState<LearningRun[]>([]);
  const [jobs, setJobs] = useState<ExtractionJob[]>([]);
  const [metrics, setMetrics] = useState<LearningMetrics | null>(null);
  const [hasMore, setHasMore] = useState(false);
  const [pageSize, setPageSize] = useState(MEMORY_PAGE_SIZE);
  const [loading, setLoading] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);

  useEffect(() => {
    setLessons([]);
    setHasMore(false);
    setPageSize(MEMORY_PAGE_SIZE);
    setError(null);
  }, [projectId, status]);

  const refresh = useCallback(async () => {
    const mine = ++latest.current;
    setLoading(true);
    try {
      const [rows, loadedMetrics, loadedRuns, loadedJobs] = await Promise.all([
        loadLessons(projectId, status, pageSize + 1),
        loadLearningMetrics(projectId),
        loadLearningRuns(projectId),
        loadExtractionJobs(projectId),
      ]);
      if (mine !== latest.current) return;
      const page = pageOf(rows, pageSize);
      setLessons(page.rows);
      setHasMore(page.hasMore);
      setMetrics(loadedMetrics);
      setRuns(loadedRuns);
      setJobs(loadedJobs);
      setError(null);
    } catch (failure) {
      if (mine === latest.current) setError(messageOf(failure));
    } finally {
      if (mine === latest.current) setLoading(false);
    }
  }, [projectId, status, pageSize]);

  useEffect(() => {
    if (!open) return;
    void refresh();
    const timer = window.setInterval(() => void refresh(), RELOAD_MS);
    return () => {
      window.clearInterval(timer);
      latest.current += 1;
    };
  }, [open, refresh]);

  /** Runs one action at a time, then reloads; its failure is shown. */
  const act = async (work: () => Promise<void>): Promise<boolean> => {
    if (busy) return false;
    setBusy(true);
    setError(null);
    try {
      await work();
      return true;
    } catch (failure) {
      setError(messageOf(failure));
      return false;
    } finally {
      setBusy(false);
      void refresh();
    }
  };

  return {
    lessons,
    metrics,
    runs,
    jobs,
    hasMore,
    loading,
    busy,
    error,
    refresh,
    loadMore: () => setPageSize((size) => size + MEMORY_PAGE_SIZE),
    act,
  };
}
