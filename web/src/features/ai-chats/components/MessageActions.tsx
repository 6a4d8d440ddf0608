import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { useAuth } from "@/features/auth";
import { RejectDialog } from "@/features/task-approvals";
import { cleanupTaskWorktree, gitDeleteBranch, invalidateGitTree, mergeConflictMessage } from "@/features/git";
import { mcpActionPrompt } from "@/features/mcp";
import { startConflictResolution } from "@/features/task-runs";
import { toast } from "@/features/toasts";
import { askConfirmation } from "@/ui/confirm";
import { Button } from "@/ui/kit";
import type { ChatMessageAction } from "../model/messageActions";

/** The task a chat belongs to, with what its answers' actions act on. */
export interface ChatTask {
  id: string;
  name: string;
  projectId: string;
  description: string | null;
  creator: { full_name?: string | null; email?: string | null } | null;
  gitBranch: string | null;
  gitBaseBranch: string | null;
  inReview: boolean;
  reject(comment: string): Promise<void>;
}

export interface ActionRunner {
  /** The project folder on this computer, where a branch is discarded; null when not connected. */
  folder: string | null;
  /** Sends the follow-up an MCP action asks for to the agent. */
  sendToAgent(text: string): void;
  /** Why the agent cannot be asked to work from here, or null: the MCP follow-ups wait for it. */
  agentBlocked: string | null;
}

function failureText(failure: unknown, fallback: string): string {
  return (failure instanceof Error && failure.message.trim()) || translate(fallback);
}

async function discardBranch(task: ChatTask, branch: string | undefined, folder: string | null): Promise<void> {
  const name = branch?.trim() || task.gitBranch?.trim();
  if (!name) return void toast.error(translate("workspace.discardFailed"));
  if (!folder) return void toast.error(translate("workspace.connectFolder"));
  if (!(await askConfirmation(translate("tasks.discardBranchConfirm", { name: task.name })))) return;
  try {
    // The worktree holds the branch checked out: it goes first, or git keeps the branch.
    await cleanupTaskWorktree(folder, task.id, { force: true });
    await gitDeleteBranch(folder, name);
    await invalidateGitTree(folder).catch(() => undefined);
    toast.success(translate("workspace.discarded", { name }));
  } catch (failure) {
    toast.error(failureText(failure, "workspace.discardFailed"));
  }
}

async function confirmMcpAction(action: Extract<ChatMessageAction, { kind: "mcp" }>): Promise<boolean> {
  return askConfirmation(translate("aiChats.mcpActionConfirm", { label: action.label, server: action.server.name }), {
    title: translate("aiChats.mcpActionTitle"),
    confirmLabel: translate("aiChats.mcpActionRun"),
  });
}

function actionLabel(action: ChatMessageAction): string {
  if (action.kind === "mcp") return action.label;
  if (action.id === "discard") return translate("tasks.discard");
  if (action.id === "conflicts") return translate("workspace.resolveConflicts");
  return translate("tasks.reject");
}

/**
 * The buttons under one answer. Each asks before it changes anything and
 * says how it went; all wait while an agent works on the chat.
 */
export function MessageActions({
  actions,
  task,
  runner,
  busy,
}: {
  actions: readonly ChatMessageAction[];
  task: ChatTask | null;
  runner: ActionRunner;
  busy: boolean;
}) {
  const t = useTranslate();
  const accountId = useAuth().currentAccount?.id ?? null;
  const [rejecting, setRejecting] = useState(false);
  if (actions.length === 0) return null;
  const run = async (action: ChatMessageAction) => {
    if (action.kind === "mcp") {
      if (await confirmMcpAction(action)) runner.sendToAgent(mcpActionPrompt(action, action.server));
      return;
    }
    if (!task) return;
    if (action.id === "reject") return setRejecting(true);
    if (action.id === "discard") return discardBranch(task, action.branch, runner.folder);
    const instruction = mergeConflictMessage(action.target, action.source);
    await startConflictResolution({ accountId, projectId: task.projectId, taskId: task.id, instruction }).catch(
      (failure: unknown) => toast.error(failureText(failure, "workspace.mergeConflictStartFailed")),
    );
  };
  return (
    <div role="group" aria-label={t("aiChats.answerActions")} className="flex flex-wrap gap-1">
      {actions.map((action) => {
        const blocked = busy ? t("aiChats.actionsWaitForAgent") : action.kind === "mcp" ? runner.agentBlocked : null;
        return (
          <Button
            key={`${action.kind}:${action.id}`}
            type="button"
            size="sm"
            variant={action.kind === "git" && action.id !== "conflicts" ? "destructive" : "outline"}
            disabled={blocked !== null}
            title={blocked ?? undefined}
            onClick={() => void run(action)}
          >
            {actionLabel(action)}
          </Button>
        );
      })}
      {rejecting && task ? <RejectDialog onReject={task.reject} onClose={() => setRejecting(false)} /> : null}
    </div>
  );
}
