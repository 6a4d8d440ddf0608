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
  const folderKey = useMemo(() => {
    const used = new Set<string>();
    for (const task of tasks) {
      const folder = task.project_id ? folders[task.project_id] : undefined;
      if (folder && trimmedOrNull(task.git_branch)) used.add(folder);
    }
    return JSON.stringify([...used].sort());
  }, [tasks, folders]);

  useEffect(() => {
    if (!isDesktopApp()) return;
    for (const folder of JSON.parse(folderKey) as string[]) {
      void refreshGitTree(folder, { minAgeMs: GIT_TREE_MIN_AGE_MS });
    }
  }, [folderKey]);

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
