import { useMemo } from "react";
import { useSearchParams } from "react-router";
import { useTranslate } from "@/platform/i18n/locale";
import { useAuth } from "@/features/auth";
import { QueueControls } from "@/features/board";
import { relaysToMainWindow } from "../api/taskRelay";
import { useCompactTaskWidget } from "../hooks/useCompactTaskWidget";
import { TaskStatusBoard } from "./TaskStatusBoard";
import { TaskStatusCard } from "./TaskStatusCard";

function gitBranchOf(task: Record<string, unknown>): string | null {
  return typeof task.git_branch === "string" && task.git_branch ? task.git_branch : null;
}

/**
 * The compact task widget as a page of its own ("/task-widget", optionally
 * "?project=<id>"), sized for small windows.
 */
export function CompactTaskWidget() {
  const [params] = useSearchParams();
  return <CompactTaskView projectId={params.get("project")} className="h-dvh" />;
}

export type CompactTaskViewProps = {
  /** One project's tasks, or the user's recent tasks of every project. */
  projectId: string | null;
  className?: string;
  /** Where the queue button goes when there is no project to run. */
  noProjectQueueTitle?: string;
};

/** The recent tasks, and the quick editor of the one chosen. */
export function CompactTaskView({ projectId, className = "", noProjectQueueTitle }: CompactTaskViewProps) {
  const t = useTranslate();
  const { currentAccount, user, profile } = useAuth();
  const widget = useCompactTaskWidget(projectId);
  const agentMap = useMemo(() => new Map(widget.agents.map((agent) => [agent.id, agent])), [widget.agents]);
  const task = widget.editingTask;
  if (!currentAccount || !user) return null;
  const frame = `flex min-h-0 flex-col bg-background ${className}`;

  if (task) {
    const project = widget.data.projects.find((entry) => entry.id === task.project_id);
    return (
      <div className={frame}>
        <TaskStatusCard
          key={task.id}
          task={task}
          projectName={project?.name ?? ""}
          projectTasks={widget.data.tasks.filter((entry) => entry.project_id === task.project_id)}
          columnDefs={widget.columns.defs}
          agents={widget.agents}
          running={widget.runningTaskIds.has(task.id)}
          inTrial={widget.inTrial(task, gitBranchOf(task))}
          accountId={currentAccount.id}
          me={{
            id: user.id,
            email: profile?.email ?? user.email ?? null,
            full_name: profile?.full_name ?? null,
            avatar: profile?.avatar ?? null,
          }}
          showLocalActions
          onSave={(form) => widget.handleSave(task, form)}
          onArchive={() => widget.handleArchive(task)}
          onAction={(action) => void widget.handleTaskAction(task, action, gitBranchOf(task))}
          onAgentMessage={(message) => widget.sendAgentMessage(task, message, "agent")}
          onClose={widget.closeEditor}
        />
      </div>
    );
  }

  const queueRunning = projectId ? widget.queueRunningHere(projectId) : false;
  const toolbar = (
    <>
      <h1 className="flex-1 text-sm font-semibold">{t("widget.title")}</h1>
      {projectId ? (
        <QueueControls
          compact
          running={queueRunning}
          busy={false}
          queuedCount={widget.queuedCount(projectId)}
          onRun={() => void widget.sendQueueRequest("run", projectId)}
          onStop={() => void widget.sendQueueRequest("stop", projectId)}
          remote={null}
          localDisabled={!relaysToMainWindow() && !widget.canRunHere}
        />
      ) : noProjectQueueTitle ? (
        <QueueControls
          compact
          running={false}
          busy={false}
          queuedCount={0}
          onRun={() => undefined}
          onStop={() => undefined}
          remote={null}
          localDisabled
          localTitle={noProjectQueueTitle}
        />
      ) : null}
    </>
  );
  return (
    <div className={frame}>
      <TaskStatusBoard
        tasks={widget.visibleTasks}
        projects={widget.data.projects}
        showProjectLogo={!projectId}
        columnDefs={widget.columns.defs}
        agentMap={agentMap}
        runningTaskIds={widget.runningTaskIds}
        startedAtByTaskId={widget.startedAtByTaskId}
        loading={widget.loading}
        error={widget.error}
        onOpenTask={widget.openEditor}
        toolbar={toolbar}
      />
    </div>
  );
}
