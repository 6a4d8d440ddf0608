import { useMemo, useState } from "react";
import { translate } from "@/platform/i18n/translator";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import { useAuth } from "@/features/auth";
import { resolveProjectGitIdentity } from "@/features/git";
import { projectLocalPaths } from "@/features/project-settings";
import { toast } from "@/features/toasts";
import { useAgentRuntime } from "@/features/agent-runtime";
import type { BoardColumnConfig } from "@/features/tasks";
import { useDesktopRunners } from "@/features/runners";
import {
  canStartAgentRuns,
  interruptProjectQueue,
  queueableAgentTasks,
  startProjectQueue,
  startQueueOnRunner,
  taskRunDeps,
} from "@/features/task-runs";
import type { BoardProject } from "../api";
import type { KanbanTask } from "../model/boardTasks";
import { queueStartPlan, type QueueProject } from "../model/queuePlan";
import { remoteQueueState, type QueueCandidate } from "../model/remoteQueue";
import type { RemoteQueue } from "../components/QueueControls";
import { failureText } from "./useBoardActions";

/**
 * The queue button of a board: how many of the user's tasks the queues
 * would take today, whether one runs, and run and stop for every project
 * the board shows.
 */
export function useQueueControls(args: {
  projects: readonly BoardProject[];
  tasks: readonly KanbanTask[];
  config: BoardColumnConfig;
  today: string;
}) {
  const { user, profile, currentAccount } = useAuth();
  const runtime = useAgentRuntime();
  const [busy, setBusy] = useState(false);
  const userId = user?.id ?? null;
  const { projects, tasks, config, today } = args;

  // Apart from the runs' state, which changes with every line an agent writes.
  const queued = useMemo(() => queueableAgentTasks(tasks, userId, today, config), [tasks, userId, today, config]);
  const queueProjects = useMemo<QueueProject[]>(() => {
    const folders = userId ? readPersistedSetting(projectLocalPaths, userId) : {};
    return projects.map((project) => ({
      id: project.id,
      name: project.name,
      localPath: folders[project.id] ?? null,
      queueRunning: runtime.projects[project.id]?.queueRunning === true,
      queuedCount: queued.filter((task) => task.project_id === project.id).length,
    }));
  }, [projects, queued, runtime.projects]);

  const running = queueProjects.some((project) => project.queueRunning);
  const queuedCount = queueProjects.reduce((sum, project) => sum + project.queuedCount, 0);

  const run = async () => {
    if (!currentAccount || !userId || busy) return;
    const plan = queueStartPlan(queueProjects);
    for (const project of plan.missingFolder)
      toast.error(`${project.name}: ${translate("projects.localPathRequired")}`);
    if (plan.start.length === 0) {
      if (plan.missingFolder.length === 0) toast.error(translate("workspace.noProjectReady"));
      return;
    }
    setBusy(true);
    try {
      for (const entry of plan.start) {
        const project = projects.find((candidate) => candidate.id === entry.id)!;
        void startProjectQueue(
          {
            accountId: currentAccount.id,
            userId,
            projectId: project.id,
            projectName: project.name,
            projectDescription: project.description,
            localPath: entry.localPath,
            gitPrimaryBranch: project.git_primary_branch,
            gitUser: resolveProjectGitIdentity(project.id, profile, user),
            fallbackModel: null,
          },
          { interactive: true },
          taskRunDeps(),
        );
      }
    } catch (failure) {
      toast.error(failureText(failure, "queue.startFailed"));
    } finally {
      setBusy(false);
    }
  };

  const stop = async () => {
    const active = queueProjects.filter(
      (project) => project.queueRunning || runtime.projects[project.id]?.busy === true,
    );
    for (const project of active) await interruptProjectQueue(project.id);
  };

  const remote = useRemoteQueue(queueProjects, queuedCount, busy, setBusy);
  return { running, busy, queuedCount, run, stop, remote };
}

/**
 * Where agents cannot run in this window, the queue starts on an online
 * computer that serves the projects; once accepted there, the button
 * tells that it runs.
 */
function useRemoteQueue(
  projects: readonly QueueProject[],
  queuedCount: number,
  busy: boolean,
  setBusy: (busy: boolean) => void,
): RemoteQueue | null {
  const { currentAccount } = useAuth();
  const remote = !canStartAgentRuns();
  const accountId = currentAccount?.id ?? null;
  // The computers matter only once something is queued: until then (and
  // while the board still reads its tasks) they are neither read nor watched.
  const live = useDesktopRunners(remote && queuedCount > 0, accountId);
  const [startedIds, setStartedIds] = useState<ReadonlySet<string>>(new Set());
  const queuedIds = projects.filter((project) => project.queuedCount > 0).map((project) => project.id);
  const state = remoteQueueState({
    accountId,
    projectIds: queuedIds,
    queuedCount,
    runners: live.runners,
    runnersLoading: live.loading,
  });
  if (!remote) return null;
  const onRun = (candidate: QueueCandidate) => {
    if (!accountId || busy) return;
    setBusy(true);
    void startQueueOnRunner(
      { id: candidate.id, name: candidate.name, projectIds: candidate.projectIds },
      accountId,
      candidate.projectIds,
    )
      .then((result) => {
        if (result?.status === "accepted" || result?.status === "running")
          setStartedIds((current) => new Set([...current, ...candidate.projectIds]));
      })
      .finally(() => setBusy(false));
  };
  const alreadyRunning = queuedIds.length > 0 && queuedIds.every((id) => startedIds.has(id));
  return { state, alreadyRunning, onRun };
}
