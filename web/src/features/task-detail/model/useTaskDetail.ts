import { useCallback, useEffect, useState } from "react";
import { loadAccountAgents, type AccountAgent } from "@/features/agents";
import { TASKS_CHANGED_EVENT } from "@/features/tasks";
import {
  loadDetailProject,
  loadEditedTask,
  loadProjectTaskOptions,
  type DetailProject,
  type LoadedTask,
  type ProjectTaskOption,
} from "../api/taskDetail";

export interface TaskDetailData {
  task: LoadedTask;
  project: DetailProject;
  projectTasks: ProjectTaskOption[];
  agents: AccountAgent[];
}

type Loaded = { state: "loading" } | { state: "failed"; message: string } | { state: "ready"; data: TaskDetailData };

async function loadAll(accountId: string, projectId: string, taskId: string): Promise<TaskDetailData> {
  const [task, project, projectTasks, agents] = await Promise.all([
    loadEditedTask(taskId),
    loadDetailProject(projectId),
    loadProjectTaskOptions(projectId),
    loadAccountAgents(accountId),
  ]);
  return { task, project, projectTasks, agents };
}

/**
 * The task being edited with everything its form offers; loaded again when
 * the task is saved here or the project's tasks change elsewhere.
 */
export function useTaskDetail(accountId: string | null, projectId: string, taskId: string) {
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  const [generation, setGeneration] = useState(0);
  const reload = useCallback(() => setGeneration((value) => value + 1), []);

  useEffect(() => {
    if (!accountId) return;
    let live = true;
    loadAll(accountId, projectId, taskId)
      .then((data) => live && setLoaded({ state: "ready", data }))
      .catch(
        (failure: unknown) =>
          live && setLoaded({ state: "failed", message: failure instanceof Error ? failure.message : String(failure) }),
      );
    return () => {
      live = false;
    };
  }, [accountId, projectId, taskId, generation]);

  useEffect(() => {
    const onChanged = (event: Event) => {
      const changed = (event as CustomEvent<{ projectId?: string }>).detail?.projectId;
      if (!changed || changed === projectId) reload();
    };
    window.addEventListener(TASKS_CHANGED_EVENT, onChanged);
    return () => window.removeEventListener(TASKS_CHANGED_EVENT, onChanged);
  }, [projectId, reload]);

  return { loaded, reload };
}
