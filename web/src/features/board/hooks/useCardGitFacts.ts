import { useMemo, useRef } from "react";
import {
  useTaskDiffStats,
  useTaskGitMarks,
  type DiffStatProject,
  type GitUser,
  type TaskGitActionsProps,
  type TaskGitMarks,
} from "@/features/git";
import { projectLocalPaths } from "@/features/project-settings";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import type { BoardProject } from "../api";
import type { KanbanTask } from "../model/boardTasks";
import type { ChangeSize } from "../model/cardFacts";

/** What the cards show of git: merges, missing branches and each task's change size. */
export interface CardGitFacts extends TaskGitMarks {
  stats: Readonly<Record<string, ChangeSize>>;
  /** The git projects that have a folder on this computer, by project id. */
  projects: Readonly<Record<string, DiffStatProject>>;
}

function sameSize(a: ChangeSize | undefined, b: ChangeSize): boolean {
  return !!a && a.files === b.files && a.additions === b.additions && a.deletions === b.deletions;
}

/**
 * The git facts of every card at once: the stored change sizes come with the
 * board's task rows and, inside the desktop application, the folders on this
 * computer refresh them and tell what is merged or missing. Nothing here asks
 * the backend per card.
 */
export function useCardGitFacts(args: {
  tasks: readonly KanbanTask[];
  projects: readonly BoardProject[];
  running: ReadonlySet<string>;
  accountId: string | null;
  userId: string | null;
}): CardGitFacts {
  const [paths] = usePersistedSetting(projectLocalPaths, args.userId);
  const projects = useMemo(() => {
    const byId: Record<string, DiffStatProject> = {};
    for (const project of args.projects) {
      const folder = paths[project.id]?.trim();
      if (project.git_enabled && folder) {
        byId[project.id] = { folder, conventionsEnabled: project.git_conventions_enabled };
      }
    }
    return byId;
  }, [args.projects, paths]);
  const folders = useMemo(
    () => Object.fromEntries(Object.entries(projects).map(([id, project]) => [id, project.folder])),
    [projects],
  );
  const marks = useTaskGitMarks(args.tasks, folders);
  const fresh = useTaskDiffStats(args.tasks, projects, args.running, true, args.accountId);

  // A size that did not change keeps its object, so its card is not drawn again.
  const kept = useRef<Record<string, ChangeSize>>({});
  const stats = useMemo(() => {
    const next: Record<string, ChangeSize> = {};
    for (const [id, stat] of Object.entries(fresh)) {
      const last = kept.current[id];
      next[id] = sameSize(last, stat) ? last : stat;
    }
    kept.current = next;
    return next;
  }, [fresh]);
  return useMemo(() => ({ ...marks, stats, projects }), [marks, stats, projects]);
}

/** The side panel's git buttons for a task: none unless its project uses git with a folder on this computer. */
export function taskGitActionsOf(
  facts: CardGitFacts,
  task: KanbanTask,
  gitUser: GitUser,
): Omit<TaskGitActionsProps, "task"> | null {
  const project = task.project_id ? facts.projects[task.project_id] : undefined;
  if (!project) return null;
  return {
    cwd: project.folder,
    conventionsEnabled: project.conventionsEnabled === true,
    gitUser,
    diffStat: facts.stats[task.id] ?? null,
  };
}
