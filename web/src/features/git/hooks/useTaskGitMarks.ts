import { useEffect, useMemo, useRef, useSyncExternalStore } from "react";
import { isDesktopApp } from "@/platform/shell/desktop";
import {
  cachedGitTree,
  GIT_TREE_MIN_AGE_MS,
  gitTreeCacheVersion,
  refreshGitTree,
  settledGitTree,
  subscribeGitTreeCache,
} from "../model/gitTreeCache";
import { trimmedOrNull, type GitTask } from "../model/gitTask";
import {
  isBranchMissing,
  isTaskMerged,
  treeNamesBranch,
  isTaskMerging,
  mergeMarksVersion,
  subscribeMergeMarks,
} from "../model/mergedMarks";

export interface TaskGitMarks {
  merging: ReadonlySet<string>;
  merged: ReadonlySet<string>;
  /** Tasks whose folder's settled tree lacks the branch they name. */
  missing: ReadonlySet<string>;
}

function subscribe(listener: () => void): () => void {
  const trees = subscribeGitTreeCache(listener);
  const marks = subscribeMergeMarks(listener);
  return () => {
    trees();
    marks();
  };
}

const changeCount = () => `${gitTreeCacheVersion()}:${mergeMarksVersion()}`;

function sameSet(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  return a.size === b.size && [...a].every((id) => b.has(id));
}

function marksOf(tasks: readonly GitTask[], folders: Readonly<Record<string, string>>): TaskGitMarks {
  const merging = new Set<string>();
  const merged = new Set<string>();
  const missing = new Set<string>();
  for (const task of tasks) {
    const folder = task.project_id ? folders[task.project_id] : undefined;
    if (isTaskMerging(task.id)) merging.add(task.id);
    if (isTaskMerged(task, folder ? cachedGitTree(folder) : null)) merged.add(task.id);
    else if (folder && isBranchMissing(task, settledGitTree(folder))) missing.add(task.id);
  }
  return { merging, merged, missing };
}

/**
 * What the board marks on the cards about git, for all of them at once:
 * merges under way, tasks known merged, and branches their folder lacks.
 * `folders` maps a git project's id to its folder on this computer; inside
 * the desktop application those folders' trees are read when they are old.
 */
export function useTaskGitMarks(tasks: readonly GitTask[], folders: Readonly<Record<string, string>>): TaskGitMarks {
  // The folders and the branches their cards name: a branch new since the
  // last read (a run just made it) has its folder read again at once, so
  // its card is never marked missing over a tree read before the branch was.
  const branchKey = useMemo(() => {
    const used = new Map<string, Set<string>>();
    for (const task of tasks) {
      const folder = task.project_id ? folders[task.project_id] : undefined;
      const branch = trimmedOrNull(task.git_branch);
      if (folder && branch) used.set(folder, (used.get(folder) ?? new Set()).add(branch));
    }
    return JSON.stringify([...used].map(([folder, branches]) => [folder, [...branches].sort()]).sort());
  }, [tasks, folders]);

  useEffect(() => {
    if (!isDesktopApp()) return;
    for (const [folder, branches] of JSON.parse(branchKey) as [string, string[]][]) {
      const tree = cachedGitTree(folder);
      const unknown = tree !== null && branches.some((branch) => !treeNamesBranch(tree, branch));
      void refreshGitTree(folder, { minAgeMs: unknown ? 0 : GIT_TREE_MIN_AGE_MS });
    }
  }, [branchKey]);

  const changes = useSyncExternalStore(subscribe, changeCount);
  const previous = useRef<TaskGitMarks | null>(null);
  return useMemo(() => {
    void changes;
    const next = marksOf(tasks, folders);
    const last = previous.current;
    // The same marks keep their sets, so the cards drawn from them stay as they are.
    const kept =
      last &&
      sameSet(last.merging, next.merging) &&
      sameSet(last.merged, next.merged) &&
      sameSet(last.missing, next.missing)
        ? last
        : next;
    previous.current = kept;
    return kept;
  }, [tasks, folders, changes]);
}
