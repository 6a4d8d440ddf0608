import { useEffect, useMemo, useRef, useState } from "react";
import { setTaskGitDiffStat } from "@/features/tasks";
import { isDesktopApp } from "@/platform/shell/desktop";
import { gitBranchSnapshot } from "../api";
import { diffStatOf, sameDiffStat, taskBranchPair, taskDiffStat, type DiffStat } from "../model/diffStat";
import type { GitTask } from "../model/gitTask";

export const RUNNING_STATS_INTERVAL_MS = 2_000;
export const IDLE_STATS_INTERVAL_MS = 10_000;

/** A git-enabled project that has a folder on this computer. */
export interface DiffStatProject {
  folder: string;
  conventionsEnabled: boolean;
}

interface StatPair {
  task: GitTask;
  projectId: string;
  cwd: string;
  branch: string;
  base: string;
  running: boolean;
  key: string;
}

function statPairs(
  tasks: readonly GitTask[],
  projects: Readonly<Record<string, DiffStatProject>>,
  running: ReadonlySet<string>,
): StatPair[] {
  return tasks.flatMap((task) => {
    const project = task.project_id ? projects[task.project_id] : undefined;
    const cwd = project?.folder.trim();
    const pair = project && cwd ? taskBranchPair(task, true, project.conventionsEnabled) : null;
    if (!pair || !cwd) return [];
    const key = JSON.stringify([task.id, cwd, pair.branch, pair.base]);
    return [
      {
        task,
        projectId: task.project_id!,
        cwd,
        branch: pair.branch,
        base: pair.base,
        running: running.has(task.id),
        key,
      },
    ];
  });
}

function pageHidden(): boolean {
  return document.visibilityState === "hidden";
}

/**
 * Each task's diff stat: computed here from its branch while this computer
 * has the folder (running tasks every 2 seconds, idle ones once), written to
 * the backend for the members without the folder, else the stored one.
 */
export function useTaskDiffStats(
  tasks: readonly GitTask[],
  projects: Readonly<Record<string, DiffStatProject>>,
  runningTaskIds: Iterable<string>,
  enabled = true,
  accountId?: string | null,
): Record<string, DiffStat> {
  const runningKey = [...runningTaskIds].sort().join(",");
  const pairs = useMemo(
    () => statPairs(tasks, projects, new Set(runningKey ? runningKey.split(",") : [])),
    [tasks, projects, runningKey],
  );
  const [computed, setComputed] = useState<Record<string, DiffStat>>({});
  const written = useRef(new Map<string, DiffStat>());
  const inFlight = useRef(new Set<string>());

  useEffect(() => {
    if (!enabled || !isDesktopApp()) return;
    let live = true;
    const compute = async (pair: StatPair) => {
      if (inFlight.current.has(pair.key)) return;
      inFlight.current.add(pair.key);
      try {
        const snapshot = await gitBranchSnapshot(pair.cwd, pair.branch, pair.base, pair.task.id, {
          fetchRemote: false,
        });
        const stat = diffStatOf(snapshot);
        if (!stat || !live) return;
        setComputed((current) =>
          sameDiffStat(current[pair.task.id] ?? null, stat) ? current : { ...current, [pair.task.id]: stat },
        );
        const known = written.current.get(pair.task.id) ?? taskDiffStat(pair.task);
        if (!accountId || sameDiffStat(known, stat)) return;
        written.current.set(pair.task.id, stat);
        await setTaskGitDiffStat(
          { accountId, projectId: pair.projectId, taskId: pair.task.id },
          { files: snapshot.files, additions: stat.additions, deletions: stat.deletions },
        ).catch(() => written.current.delete(pair.task.id));
      } catch {
        // A branch that cannot be read gives no stat this time.
      } finally {
        inFlight.current.delete(pair.key);
      }
    };
    const idlePass = () => {
      if (pageHidden()) return;
      for (const pair of pairs) {
        if (!pair.running && !taskDiffStat(pair.task) && !written.current.has(pair.task.id)) void compute(pair);
      }
    };
    const runningPass = () => {
      if (pageHidden()) return;
      for (const pair of pairs) if (pair.running) void compute(pair);
    };
    idlePass();
    runningPass();
    const idleTimer = setInterval(idlePass, IDLE_STATS_INTERVAL_MS);
    const runningTimer = pairs.some((pair) => pair.running)
      ? setInterval(runningPass, RUNNING_STATS_INTERVAL_MS)
      : null;
    document.addEventListener("visibilitychange", idlePass);
    return () => {
      live = false;
      clearInterval(idleTimer);
      if (runningTimer) clearInterval(runningTimer);
      document.removeEventListener("visibilitychange", idlePass);
    };
  }, [pairs, enabled, accountId]);

  return useMemo(() => {
    const stats: Record<string, DiffStat> = {};
    for (const task of tasks) {
      const stat = computed[task.id] ?? taskDiffStat(task);
      if (stat) stats[task.id] = stat;
    }
    return stats;
  }, [tasks, computed]);
}
