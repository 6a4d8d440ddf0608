import { useMemo } from "react";
import { useAuth } from "@/features/auth";
import { DiffStat, useTaskDiffStats } from "@/features/git";
import { useProjectLocalPath, useProjects } from "@/features/projects-store";
import { useTranslate } from "@/platform/i18n/locale";
import { readRunningTasks, useTasksRead } from "../model/runningTasks";

/** The running tasks of one project with, where its folder is on this computer, each branch's live change summary. */
export function RunningTasksList({ projectId, taskIds }: { projectId: string; taskIds: readonly string[] }) {
  const t = useTranslate();
  const { currentAccount } = useAuth();
  const { projects } = useProjects();
  const { localPath } = useProjectLocalPath(projectId);
  const key = taskIds.length ? `${projectId}|${[...taskIds].sort().join(",")}` : null;
  const reading = useTasksRead(key, () => readRunningTasks(projectId, taskIds));
  const tasks = useMemo(() => (reading.state === "read" ? reading.value : []), [reading]);
  const conventionsEnabled = projects.find((project) => project.id === projectId)?.git_conventions_enabled === true;
  const folders = useMemo(
    () => (localPath ? { [projectId]: { folder: localPath, conventionsEnabled } } : {}),
    [projectId, localPath, conventionsEnabled],
  );
  const stats = useTaskDiffStats(tasks, folders, taskIds, Boolean(localPath), currentAccount?.id ?? null);

  if (reading.state === "loading") return <span>{t("common.loading")}</span>;
  if (reading.state === "failed") return <span>{t("search.error")}</span>;
  return (
    <ul className="flex flex-col gap-1.5" aria-label={t("workspace.runningTasks")}>
      {tasks.map((task) => {
        const stat = localPath ? stats[task.id] : undefined;
        return (
          <li key={task.id} className="flex flex-col">
            <span className="font-medium">
              {task.task_number ? <span className="mr-1 opacity-70">#{task.task_number}</span> : null}
              {task.name}
            </span>
            {task.description ? <span className="line-clamp-2 opacity-80">{task.description}</span> : null}
            {stat ? <DiffStat {...stat} /> : null}
          </li>
        );
      })}
    </ul>
  );
}
