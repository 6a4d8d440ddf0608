import { useMemo, useState } from "react";
import { Archive, RotateCcw, Trash2, X } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { Button } from "@/ui/kit";
import { TaskChatPanel, useProjectAiChats, type TaskChatSending } from "@/features/ai-chats";
import { TaskCollaborationPanel } from "@/features/task-comments";
import { RejectDialog } from "@/features/task-approvals";
import { TaskGitActions, type TaskGitActionsProps } from "@/features/git";
import { TaskBranchRunAppButton } from "@/features/run-app";
import type { ChatAgentMode, CommentAuthor } from "@/features/tasks";
import type { KanbanTask } from "../model/boardTasks";
import type { ComposerState } from "../hooks/useAgentMessage";
import { SegmentTabs } from "./SegmentTabs";

type Tab = "agent" | "comments";

/**
 * The composer's rules on the board: without the folder nothing can be
 * written; a task that runs on another computer says so; each mode waits
 * for its own running turn.
 */
function sendingOf(
  state: ComposerState,
  busy: { agent: boolean; ask: boolean },
  send: (message: string, mode: ChatAgentMode) => void,
): TaskChatSending {
  return {
    blockedReason: () => (state === "no-folder" ? translate("workspace.connectFolderFirst") : null),
    isBusy: (mode) => (mode === "ask" ? busy.ask : busy.agent),
    placeholder: (mode, mentions) => {
      if (state === "remote") return translate("workspace.taskRunsOnComputerPlaceholder");
      if (mode === "ask") return translate(mentions ? "workspace.askMention" : "workspace.askPlaceholder");
      return translate("workspace.taskPlaceholder");
    },
    send,
  };
}

/** The selected task beside the board: its name, dates and its agent chat and comments tabs. */
export function TaskSidePanel({
  task,
  accountId,
  me,
  agentActive,
  askActive,
  onClose,
  onOpenDetail,
  onArchive,
  onDelete,
  onReset,
  onReject,
  composer,
  onSendToAgent,
  git,
  targetCommentId = null,
  onTargetCommentMissing,
}: {
  task: KanbanTask;
  accountId: string;
  me: CommentAuthor | null;
  /** The task's agent works now: its chat is shown first. */
  agentActive: boolean;
  /** A question to the project's agent is being answered. */
  askActive: boolean;
  onClose(): void;
  onOpenDetail(): void;
  onArchive: (() => void) | null;
  onDelete: (() => void) | null;
  /** Offered to users who may write while the task's agent is not running. */
  onReset: (() => void) | null;
  /** Offered for a task in review to users who may write. */
  onReject: ((comment: string) => Promise<void>) | null;
  /** Whether a message to the agent can be written; none without write permission. */
  composer: ComposerState | null;
  onSendToAgent(message: string, mode: ChatAgentMode): void;
  /** The task's git buttons, for a git project with a folder on this computer. */
  git: Omit<TaskGitActionsProps, "task"> | null;
  /** A comment to open the comments tab at. */
  targetCommentId?: string | null;
  onTargetCommentMissing?(): void;
}) {
  const t = useTranslate();
  const [tabs, setTabs] = useState<Record<string, Tab>>({});
  const [rejecting, setRejecting] = useState(false);
  const chat = useProjectAiChats(task.project_id, task.id);
  // The card's column is where the task stands on this board, which its answers' actions go by.
  const chatTask = useMemo(() => ({ ...task, status: task.boardColumn }), [task]);
  const sending = useMemo(
    () => (composer ? sendingOf(composer, { agent: agentActive, ask: askActive }, onSendToAgent) : null),
    [composer, agentActive, askActive, onSendToAgent],
  );
  // The chat comes first while the agent works or has spoken; a tab the user picked stays picked.
  // A comment to open goes first of all.
  const tab = tabs[task.id] ?? (!targetCommentId && (agentActive || chat.messages.length > 0) ? "agent" : "comments");
  return (
    <aside
      data-testid="task-side-panel"
      className="flex w-[420px] shrink-0 flex-col rounded-xl border bg-card max-lg:w-full max-lg:flex-1 xl:w-[460px]"
    >
      <header className="flex items-start gap-2 border-b p-3">
        <div className="min-w-0 flex-1">
          <h2 className="truncate font-semibold">{task.name}</h2>
          <p className="text-xs text-muted-foreground">
            #{task.task_number} · {t("workspace.taskDates", { start: task.start_date, end: task.end_date })}
          </p>
        </div>
        {onReject ? (
          <Button size="sm" variant="destructive" onClick={() => setRejecting(true)}>
            {t("tasks.reject")}
          </Button>
        ) : null}
        {onReset ? (
          <Button
            size="icon"
            variant="ghost"
            className="size-8"
            aria-label={t("workspace.resetContext")}
            title={t("workspace.resetContext")}
            onClick={onReset}
          >
            <RotateCcw />
          </Button>
        ) : null}
        {onArchive ? (
          <Button size="icon" variant="ghost" className="size-8" aria-label={t("tasks.archive")} onClick={onArchive}>
            <Archive />
          </Button>
        ) : null}
        {onDelete ? (
          <Button size="icon" variant="ghost" className="size-8" aria-label={t("tasks.delete")} onClick={onDelete}>
            <Trash2 />
          </Button>
        ) : null}
        <Button size="sm" variant="outline" onClick={onOpenDetail}>
          {t("workspace.openDetail")}
        </Button>
        <Button
          size="icon"
          variant="ghost"
          className="size-8"
          aria-label={t("workspace.closeDetail")}
          onClick={onClose}
        >
          <X />
        </Button>
      </header>
      {git ? (
        <div className="flex flex-wrap items-center gap-2 border-b px-3 py-2">
          <TaskGitActions key={task.id} task={task} {...git} />
          <TaskBranchRunAppButton task={task} projectName={task.projectName} cwd={git.cwd} gitUser={git.gitUser} />
        </div>
      ) : null}
      <SegmentTabs<Tab>
        className="border-b px-3 py-2"
        options={[
          { value: "agent", label: t("workspace.agentAi") },
          { value: "comments", label: t("tasks.comments") },
        ]}
        value={tab}
        onChange={(picked) => setTabs((current) => ({ ...current, [task.id]: picked }))}
      />
      {tab === "agent" ? (
        <div className="flex min-h-0 flex-1 flex-col text-sm" role="tabpanel">
          <TaskChatPanel
            key={task.id}
            store={chat}
            projectName={task.projectName}
            task={chatTask}
            creator={null}
            sending={sending}
          />
        </div>
      ) : (
        <div className="min-h-0 flex-1 overflow-y-auto p-3 text-sm" role="tabpanel">
          <TaskCollaborationPanel
            scope={{ accountId, projectId: task.project_id, taskId: task.id }}
            taskName={task.name}
            me={me}
            tabs={["comments"]}
            targetCommentId={targetCommentId}
            onTargetMissing={onTargetCommentMissing}
          />
        </div>
      )}
      {rejecting && onReject ? <RejectDialog onReject={onReject} onClose={() => setRejecting(false)} /> : null}
    </aside>
  );
}
