// Ticking a due task in the calendar sends it to the done column, through the merge that column asks for.
import { loadProjectsTasks, moveWithColumnAgent } from "@/features/board";
import { runColumnMerge } from "@/features/git";
import { projectLocalPaths } from "@/features/project-settings";
import { isDoneColumn, normalizeColumnKey, type BoardColumnConfig } from "@/features/tasks";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import { translate } from "@/platform/i18n/translator";

export interface CompleteArgs {
  accountId: string;
  userId: string;
  projectId: string;
  taskId: string;
  gitEnabled: boolean;
  conventionsEnabled: boolean;
  config: BoardColumnConfig;
}

/** "done" once moved, "kept" when the merge said no; a failure rejects with its text. */
export async function completeDueTask(args: CompleteArgs): Promise<"done" | "kept"> {
  const doneColumn = args.config.done;
  if (!doneColumn) throw new Error(translate("calendar.configureDone"));
  const tasks = await loadProjectsTasks([args.projectId]);
  const task = tasks.find((entry) => entry.id === args.taskId);
  if (!task) throw new Error(translate("calendar.taskUnavailable"));
  const fromColumn = normalizeColumnKey(task.status);
  if (isDoneColumn(args.config, fromColumn)) return "done";
  const outcome = await runColumnMerge({
    cwd: readPersistedSetting(projectLocalPaths, args.userId)[args.projectId] ?? null,
    projectId: args.projectId,
    accountId: args.accountId,
    projectGitEnabled: args.gitEnabled,
    conventionsEnabled: args.conventionsEnabled,
    tasks,
    task,
    fromColumn,
    toColumn: doneColumn,
    map: args.config,
  });
  if (outcome !== "merged" && outcome !== "skipped") return "kept";
  await moveWithColumnAgent({
    accountId: args.accountId,
    projectId: args.projectId,
    taskId: args.taskId,
    fromColumn,
    toColumn: doneColumn,
    config: args.config,
  });
  return "done";
}
