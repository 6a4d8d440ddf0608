import { useEffect, useMemo, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { useTranslate } from "@/platform/i18n/locale";
import { useAuth } from "@/features/auth";
import { resolveProjectGitIdentity, TaskGitActions } from "@/features/git";
import { useProjectLocalPath, useProjects } from "@/features/projects-store";
import { TaskCollaborationPanel } from "@/features/task-comments";
import {
  ApprovalPanel,
  approvalIsOn,
  submitLabelKey,
  TaskAiReview,
  useTaskApprovalPanel,
  waitsForApproval,
} from "@/features/task-approvals";
import { useEditorOffers } from "../model/useEditorOffers";
import { useTaskDetail } from "../model/useTaskDetail";
import { Dialog, DialogContent, DialogDescription, DialogTitle, TabStrip } from "@/ui/kit";
import { descendantCount } from "../model/subtasks";
import { MoveTaskToProjectDialog } from "./MoveTaskToProjectDialog";
import { TaskEditor, type TaskEditorHost } from "./TaskEditor";
import { providedTaskCreateEditor, type TaskCreateEditorProps, type TaskCreateSetup } from "../model/createEditorSlot";
import { TaskBranchRunButton } from "@/features/run-app";
import { useAgentRuntime } from "@/features/agent-runtime";
import { useTaskReset } from "@/features/task-runs";
import { TaskAiChat } from "@/features/ai-chats";

/**
 * A task on a page of its own, at /projects/<project id>/tasks/<task id>:
 * its full form beside its comments, attachments and history.
 */
export function TaskDetailPage() {
  const { id: projectId, taskId } = useParams();
  const navigate = useNavigate();
  if (!projectId || !taskId) return null;
  return (
    <TaskDetail
      key={taskId}
      projectId={projectId}
      taskId={taskId}
      onGone={() => void navigate(`/projects/${projectId}`)}
      onMoved={(target) => void navigate(`/projects/${target}/tasks/${taskId}`)}
    />
  );
}

export type TaskEditorDialogProps = { projectId: string; onClose(): void } & (
  | {
      taskId: string;
      host?: TaskEditorHost;
      /** A comment to open the task at (from a notification or a link). */
      targetCommentId?: string | null;
      /** The targeted comment is not among the task's comments. */
      onTargetCommentMissing?(): void;
    }
  /** No task yet: the editor creates one when it is submitted. */
  | { create: TaskCreateSetup }
);

/**
 * The same editor over a page that stays (the Gantt view): closed only by
 * its own button, never by a click outside or Escape, so no edit is lost.
 */
export function TaskEditorDialog(props: TaskEditorDialogProps) {
  const t = useTranslate();
  const navigate = useNavigate();
  const { projectId, onClose } = props;
  const create = "create" in props ? props.create : null;
  const title = create
    ? t((create.defaultParentId ?? create.seed?.parentTaskId) ? "tasks.newSubtask" : "tasks.newActivity")
    : t("tasks.editTask");
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        className={create ? "max-w-3xl overflow-y-auto" : "max-w-6xl overflow-y-auto"}
        data-testid="task-editor-dialog"
        onInteractOutside={(event) => event.preventDefault()}
        onEscapeKeyDown={(event) => event.preventDefault()}
      >
        <DialogTitle className={create ? "text-lg font-semibold" : "sr-only"}>{title}</DialogTitle>
        <DialogDescription className="sr-only">{title}</DialogDescription>
        {"taskId" in props ? (
          <TaskDetail
            key={props.taskId}
            projectId={projectId}
            taskId={props.taskId}
            host={props.host}
            targetCommentId={props.targetCommentId ?? null}
            onTargetCommentMissing={props.onTargetCommentMissing}
            onGone={onClose}
            onMoved={(target) => {
              onClose();
              void navigate(`/projects/${target}/tasks/${props.taskId}`);
            }}
          />
        ) : (
          <ProvidedCreateEditor projectId={projectId} setup={props.create} onDone={onClose} />
        )}
      </DialogContent>
    </Dialog>
  );
}

function ProvidedCreateEditor(props: TaskCreateEditorProps) {
  const Editor = providedTaskCreateEditor();
  return <Editor {...props} />;
}

function TaskDetail({
  projectId,
  taskId,
  host,
  targetCommentId = null,
  onTargetCommentMissing,
  onGone,
  onMoved,
}: {
  projectId: string;
  taskId: string;
  host?: TaskEditorHost;
  targetCommentId?: string | null;
  onTargetCommentMissing?(): void;
  onGone(): void;
  onMoved(targetProjectId: string): void;
}) {
  const t = useTranslate();
  const { currentAccount, profile, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const userId = user?.id ?? null;
  const { columns, members, tags, titleOf, people } = useEditorOffers(accountId, projectId, userId);
  const { loaded, reload } = useTaskDetail(accountId, projectId, taskId);
  const approval = useTaskApprovalPanel({ taskId, projectId, userId, canWrite: true });
  const [chosenTab, setChosenTab] = useState<EditorTab | null>(null);
  const [moving, setMoving] = useState(false);
  const { projects } = useProjects();
  const { localPath } = useProjectLocalPath(projectId);
  const gitProject = projects.find((project) => project.id === projectId && project.git_enabled === true);
  const runtime = useAgentRuntime();
  const loadedProject = loaded.state === "ready" ? loaded.data.project : null;
  const resetProjects = useMemo(() => (loadedProject ? [loadedProject] : []), [loadedProject]);
  const resetTask = useTaskReset(resetProjects);
  // A new version of the content (saved elsewhere) comes into the form too.
  const contentVersion = approval.load.state === "ready" ? approval.load.approval.state?.version : undefined;
  useEffect(() => {
    if (contentVersion !== undefined) reload();
  }, [contentVersion, reload]);

  if (!accountId || !user) return null;
  if (loaded.state === "loading") return <p className="p-4 text-sm text-muted-foreground">{t("common.loading")}</p>;
  if (loaded.state === "failed")
    return (
      <p role="alert" className="p-4 text-sm text-destructive">
        {loaded.message}
      </p>
    );
  const { data } = loaded;
  const ready = approval.load.state === "ready" ? approval.load.approval : null;
  const approvalMode = ready !== null && waitsForApproval(ready);
  // Under approval the review comes first, unless the user chose a tab or a comment is to be shown.
  const firstTab: EditorTab = approvalMode && !targetCommentId ? "review" : "task";
  const tab: EditorTab | null = ready && approvalIsOn(ready) ? (chosenTab ?? firstTab) : null;
  const me = {
    id: user.id,
    email: profile?.email ?? user.email ?? null,
    full_name: profile?.full_name ?? null,
    avatar: profile?.avatar ?? null,
  };
  return (
    <div className="mx-auto grid w-full max-w-6xl gap-6 p-4 lg:grid-cols-[minmax(0,3fr)_minmax(0,2fr)]">
      <div className="flex flex-col gap-4">
        <header className="flex items-start gap-3">
          <div className="min-w-0 flex-1">
            <h1 className="text-lg font-semibold">{t(approvalMode ? "taskApproval.reviewTitle" : "tasks.editTask")}</h1>
            <p className="text-sm text-muted-foreground" data-testid="task-detail-heading">
              {data.task.task_number ? `#${data.task.task_number} · ` : ""}
              {data.task.name}
            </p>
          </div>
          <TaskGitActions
            task={data.task}
            cwd={gitProject ? localPath : null}
            conventionsEnabled={gitProject?.git_conventions_enabled === true}
            gitUser={resolveProjectGitIdentity(projectId, profile, user)}
          />
          <TaskBranchRunButton task={data.task} project={data.project} />
        </header>
        {tab ? <EditorTabs tab={tab} onChange={setChosenTab} /> : null}
        {tab === "review" ? (
          <ApprovalPanel
            panel={approval}
            userId={userId}
            people={people}
            onShowTask={() => setChosenTab("task")}
            aiReview={
              ready ? (
                <TaskAiReview
                  approval={ready}
                  taskId={taskId}
                  userId={userId}
                  accountId={accountId}
                  canWrite
                  onSaved={() => void approval.reload()}
                />
              ) : null
            }
          />
        ) : null}
        <TaskEditor
          data={data}
          scope={{
            accountId,
            userId: user?.id ?? null,
            config: columns.agentMap,
            columns: columns.defs,
            gitUser: resolveProjectGitIdentity(projectId, profile, user),
            submitApproval: approval.submit,
          }}
          context={{
            columns: columns.defs,
            columnTitle: titleOf,
            people,
            tags: tags.tags,
            createTag: tags.addTag,
            statusLocked: approvalMode,
            disabled: false,
          }}
          gitFolder={gitProject ? localPath : null}
          onSaved={reload}
          onGone={onGone}
          submitLabel={t(submitLabelKey(approval.action))}
          fieldsHidden={tab === "review"}
          footerNote={tab === "review" ? t("taskApproval.reviewFooter") : undefined}
          onApprovalFailed={() => setChosenTab("review")}
          host={host}
          onReset={
            runtime.projects[projectId]?.runningTaskIds?.includes(taskId)
              ? undefined
              : () =>
                  void resetTask({
                    id: taskId,
                    name: data.task.name,
                    project_id: projectId,
                    projectName: data.project.name,
                  })
          }
          onMoveToProject={projects.some((project) => project.id !== projectId) ? () => setMoving(true) : undefined}
        />
        <MoveTaskToProjectDialog
          open={moving}
          onOpenChange={setMoving}
          task={{ accountId, projectId, taskId }}
          currentProjectName={data.project.name}
          projects={projects}
          subtaskCount={descendantCount(data.projectTasks, taskId)}
          onMoved={onMoved}
        />
      </div>
      <aside className="flex flex-col gap-2">
        <TaskAiChat
          projectId={projectId}
          projectName={data.project.name}
          task={data.task}
          creator={members.members.find((member) => member.user_id === data.task.user_id)?.profile ?? null}
        />
        <TaskCollaborationPanel
          scope={{ accountId, projectId, taskId }}
          taskName={data.task.name}
          me={me}
          columnTitle={titleOf}
          targetCommentId={targetCommentId}
          onTargetMissing={onTargetCommentMissing}
        />
      </aside>
    </div>
  );
}

type EditorTab = "review" | "task";
const EDITOR_TABS: readonly EditorTab[] = ["review", "task"];

/** The review and task tabs of a task under approval. */
function EditorTabs({ tab, onChange }: { tab: EditorTab; onChange(tab: EditorTab): void }) {
  const t = useTranslate();
  return (
    <TabStrip
      tabs={EDITOR_TABS}
      active={tab}
      label={(name) => t(name === "review" ? "taskApproval.reviewTab" : "taskApproval.taskTab")}
      onChange={onChange}
    />
  );
}
