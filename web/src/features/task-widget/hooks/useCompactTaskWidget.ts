import { useCallback, useEffect, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { translate } from "@/platform/i18n/translator";
import { useAuth } from "@/features/auth";
import { useAgentRuntime } from "@/features/agent-runtime";
import { loadAccountAgents, type AccountAgent } from "@/features/agents";
import { columnEntryAllowed, failureText, useBoardData, useToday, type KanbanTask } from "@/features/board";
import { resolveProjectGitIdentity } from "@/features/git";
import { projectFolderOf } from "@/features/project-settings";
import {
  afterTaskMoved,
  archiveTaskAtomic,
  emitTasksChanged,
  progressForColumn,
  updateTaskAtomic,
  useAccountColumns,
} from "@/features/tasks";
import {
  canStartAgentRuns,
  queueableAgentTasks,
  queueStatusColumnAgent,
  type ChatMode,
  type TaskRunContext,
} from "@/features/task-runs";
import { toast } from "@/features/toasts";
import { relaysToMainWindow, relayWorkspaceAction } from "../api/taskRelay";
import { runWorkspaceAction } from "../api/runWorkspaceAction";
import { compactChanges, type CompactForm } from "../model/compactSave";
import { queueRequestProblem } from "../model/queueRequest";
import { recentTasksForUser } from "../model/recentTasks";
import type { WorkspaceAction } from "../model/workspaceAction";

type BoardTask = ReturnType<typeof useBoardData>["data"]["tasks"][number];
export type WidgetTask = BoardTask;
export type TaskAction = "stop" | "changes" | "run" | "preview";

/**
 * The compact task widget's state and actions: the person's recent tasks
 * (of every project, or of one), what runs, the quick editor's save and
 * archive, and the queue and task actions, run here in the main window and
 * relayed to it from any other.
 */
export function useCompactTaskWidget(projectId: string | null = null) {
  const { user, profile, currentAccount } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const userId = user?.id ?? null;
  const navigate = useNavigate();
  const runtime = useAgentRuntime();
  const columns = useAccountColumns();
  const today = useToday();
  const scope = useMemo(
    () =>
      accountId
        ? projectId
          ? { kind: "project" as const, accountId, projectId }
          : { kind: "account" as const, accountId }
        : null,
    [accountId, projectId],
  );
  const store = useBoardData(scope);
  const { data } = store;
  const agents = useAccountAgentList(accountId);
  const [editingId, setEditingId] = useState<string | null>(null);
  // The branch each project's folder was last given to try, as this widget put it there.
  const [trialBranches, setTrialBranches] = useState<Readonly<Record<string, string>>>({});

  const visibleTasks = useMemo(
    () => recentTasksForUser(data.tasks, userId, { projectId, limit: null }),
    [data.tasks, userId, projectId],
  );
  const runningTaskIds = useMemo(
    () => new Set(Object.values(runtime.projects).flatMap((state) => state.runningTaskIds)),
    [runtime.projects],
  );
  const startedAtByTaskId = useMemo(
    () => Object.assign({}, ...Object.values(runtime.projects).map((state) => state.startedAtByTaskId)),
    [runtime.projects],
  ) as Record<string, number>;
  const queued = useMemo(
    () => queueableAgentTasks(data.tasks as unknown as KanbanTask[], userId, today, columns.agentMap),
    [data.tasks, userId, today, columns.agentMap],
  );
  const editingTask = data.tasks.find((task) => task.id === editingId) ?? null;

  /** Runs an action where the agents are: here in the main window, else through the relay. */
  const dispatch = useCallback(
    (action: WorkspaceAction): Promise<void> => {
      if (!relaysToMainWindow()) return runWorkspaceAction(action, navigate);
      if (!accountId || !userId) return Promise.reject(new Error(translate("errors.accountUnavailable")));
      return relayWorkspaceAction(action, { accountId, userId });
    },
    [accountId, userId, navigate],
  );

  const projectOf = (id: string) => data.projects.find((project) => project.id === id) ?? null;
  const folderOf = (id: string) => projectFolderOf(userId, id);
  const runContext = (id: string): TaskRunContext | null => {
    const project = projectOf(id);
    if (!accountId || !userId || !project) return null;
    return {
      accountId,
      userId,
      projectId: id,
      projectName: project.name,
      projectDescription: project.description,
      gitPrimaryBranch: project.git_primary_branch,
      gitUser: resolveProjectGitIdentity(id, profile, user),
      localPath: folderOf(id),
      fallbackModel: null,
    };
  };

  const handleSave = async (task: BoardTask, form: CompactForm): Promise<void> => {
    if (!accountId) return;
    const changes = compactChanges(task, form);
    if (!changes) return setEditingId(null);
    try {
      const { status } = changes;
      if (status !== null) {
        const allowed = await columnEntryAllowed(
          {
            accountId,
            userId,
            data,
            update: store.update,
            historyKey: null,
            columns,
            capabilities: { agentRuns: canStartAgentRuns() },
            gitUserOf: (id) => resolveProjectGitIdentity(id, profile, user),
          },
          task,
          status,
        );
        if (!allowed) return;
      }
      const updates = {
        ...changes.fields,
        ...(status !== null
          ? { status, progress: progressForColumn(columns.agentMap, status, Number(task.progress) || 0) }
          : {}),
      };
      const saved = await updateTaskAtomic({
        accountId,
        projectId: task.project_id,
        taskId: task.id,
        updates,
        agentIds: changes.agentIds,
      });
      store.update((current) => ({
        ...current,
        tasks: current.tasks.map((entry) =>
          entry.id === task.id ? { ...entry, ...saved, agent_ids: changes.agentIds ?? entry.agent_ids } : entry,
        ),
      }));
      if (status !== null) {
        await afterTaskMoved({
          accountId,
          projectId: task.project_id,
          taskId: task.id,
          fromColumn: task.status,
          toColumn: status,
          config: columns.agentMap,
          queueColumnAgent: queueStatusColumnAgent,
        });
        // A task that leaves the run column stops its agent.
        if (runningTaskIds.has(task.id) && status !== columns.agentMap.run)
          await dispatch({ kind: "stopTask", projectId: task.project_id, taskId: task.id });
        void store.refetch();
      }
      emitTasksChanged(task.project_id);
      toast.success(translate("widget.saved"));
      setEditingId(null);
    } catch (failure) {
      toast.error(failureText(failure, "widget.saveFailed"));
    }
  };

  const handleArchive = async (task: BoardTask): Promise<void> => {
    if (!accountId) return;
    try {
      await archiveTaskAtomic({ accountId, projectId: task.project_id, taskId: task.id });
      emitTasksChanged(task.project_id);
      void store.refetch();
      toast.success(translate("tasks.archived"));
      setEditingId(null);
    } catch (failure) {
      toast.error(failureText(failure, "tasks.archiveFailed"));
    }
  };

  const sendQueueRequest = async (kind: "run" | "stop", id: string): Promise<void> => {
    const state = runtime.projects[id];
    try {
      if (kind === "stop") {
        await dispatch({ kind: "stopQueue", projectId: id, taskIds: state?.runningTaskIds ?? [] });
        toast.success(translate("widget.stopRequested"));
        return;
      }
      const context = runContext(id);
      const problem = queueRequestProblem({
        signedIn: context !== null,
        projectName: context?.projectName ?? "",
        localPath: context?.localPath ?? null,
        queueRunning: state?.queueRunning === true,
      });
      if (problem || !context)
        return void toast.error(translate(problem?.key ?? "errors.accountUnavailable", problem?.values));
      await dispatch({ kind: "queue", context });
    } catch (failure) {
      toast.error(failureText(failure, "queue.startFailed"));
    }
  };

  const stopAgent = (task: BoardTask, chat = false) =>
    dispatch({ kind: "stopTask", projectId: task.project_id, taskId: task.id, chat }).catch((failure: unknown) =>
      toast.error(failureText(failure, "widget.actionFailed")),
    );

  const sendAgentMessage = (task: BoardTask, message: string, mode: ChatMode) => {
    const context = runContext(task.project_id);
    if (!context) return void toast.error(translate("errors.accountUnavailable"));
    const conversationTask = {
      id: task.id,
      name: task.name,
      project_id: task.project_id,
      status: task.status,
      description: task.description,
    };
    void dispatch({ kind: "conversation", context, task: conversationTask, message, mode }).catch((failure: unknown) =>
      toast.error(failureText(failure, "widget.actionFailed")),
    );
  };

  const handleTaskAction = async (task: BoardTask, action: TaskAction, branch: string | null, command?: string) => {
    if (action === "stop") return void (await stopAgent(task));
    if (action === "changes") {
      // The main window shows the changes, as it runs the other actions.
      return void dispatch({ kind: "changes", projectId: task.project_id, taskId: task.id }).catch((failure: unknown) =>
        toast.error(failureText(failure, "widget.actionFailed")),
      );
    }
    const cwd = folderOf(task.project_id);
    if (!cwd) return void toast.error(translate("workspace.connectFolder"));
    const gitUser = resolveProjectGitIdentity(task.project_id, profile, user);
    try {
      if (action === "preview") {
        if (!branch) return void toast.error(translate("workspace.noCompare"));
        await dispatch({ kind: "preview", cwd, branch, gitUser });
        setTrialBranches((current) => ({ ...current, [task.project_id]: branch }));
        toast.success(translate("workspace.trialReady"));
        return;
      }
      const project = projectOf(task.project_id);
      await dispatch({
        kind: "run",
        input: { cwd, projectName: project?.name ?? null, taskId: task.id, branch, gitUser, command: command ?? null },
      });
    } catch (failure) {
      toast.error(failureText(failure, action === "run" ? "workspace.runAppFailed" : "widget.actionFailed"));
    }
  };

  const queueRunningHere = (id: string) => runtime.projects[id]?.queueRunning === true;
  const queuedCount = (id: string | null) => queued.filter((task) => !id || task.project_id === id).length;

  return {
    data,
    loading: store.loading,
    error: store.error,
    agents,
    columns,
    visibleTasks,
    runningTaskIds,
    startedAtByTaskId,
    editingTask,
    openEditor: setEditingId,
    closeEditor: () => setEditingId(null),
    handleSave,
    handleArchive,
    sendQueueRequest,
    stopAgent,
    sendAgentMessage,
    handleTaskAction,
    queuedCount,
    queueRunningHere,
    canRunHere: canStartAgentRuns(),
    inTrial: (task: BoardTask, branch: string | null) => branch !== null && trialBranches[task.project_id] === branch,
  };
}

function useAccountAgentList(accountId: string | null): AccountAgent[] {
  const [agents, setAgents] = useState<AccountAgent[]>([]);
  useEffect(() => {
    if (!accountId) return setAgents([]);
    let live = true;
    loadAccountAgents(accountId)
      .then((found) => live && setAgents(found))
      .catch(() => live && setAgents([]));
    return () => {
      live = false;
    };
  }, [accountId]);
  return agents;
}
