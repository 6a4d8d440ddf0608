import { useCallback } from "react";
import { translate } from "@/platform/i18n/translator";
import { openLocalPath } from "@/platform/shell/desktopCommands";
import { useAgentRuntime } from "@/features/agent-runtime";
import type { ActivityStep, ModelChoice } from "@/features/agents";
import { chatIdOfSessionKey } from "@/features/agent-runs";
import { useAuth } from "@/features/auth";
import { resolveProjectGitIdentity } from "@/features/git";
import { extractMcpActions } from "@/features/mcp";
import { projectFolderOf } from "@/features/project-settings";
import {
  canStartAgentRuns,
  runProjectChat,
  startTaskAgentWork,
  taskRunDeps,
  type RunTaskRecord,
  type TaskRunContext,
} from "@/features/task-runs";
import type { AiChat, ChatAgentMode } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { folderToRevealFor } from "./localLinks";

export type ChatTurnScope = {
  projectId: string;
  projectName: string;
  task?: RunTaskRecord | null;
  /** The model the chat's turns use where this window has no agent catalogue (a browser tab). */
  model?: ModelChoice | null;
};

/**
 * The running turn as the chat shows it: its text without the follow-up
 * block the agent may be writing at its end, which becomes buttons once saved.
 */
function streamed(agentName: string, text: string, steps: readonly ActivityStep[]) {
  return { agentName, text: extractMcpActions(text, []).content, steps };
}

function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message.trim() : "";
}

/**
 * The agent side of a project's AI chats: what may be written in which
 * mode, the turn a message starts (an ask or project turn in the chat, the
 * task's agent work in a task's chat), the running turn to show, and the
 * file links of answers revealed in the project folder.
 */
export function useChatTurns({ projectId, projectName, task = null, model = null }: ChatTurnScope) {
  const { currentAccount, user, profile } = useAuth();
  const runtime = useAgentRuntime();
  const run = runtime.projects[projectId];
  const folder = projectFolderOf(user?.id, projectId);

  const context = useCallback((): TaskRunContext | null => {
    if (!currentAccount || !user) {
      toast.error(translate("errors.accountUnavailable"));
      return null;
    }
    return {
      accountId: currentAccount.id,
      userId: user.id,
      projectId,
      projectName,
      projectDescription: null,
      localPath: projectFolderOf(user.id, projectId),
      gitUser: resolveProjectGitIdentity(projectId, profile, user),
      fallbackModel: model,
    };
  }, [currentAccount, user, profile, projectId, projectName, model]);

  /**
   * Why the mode cannot be used now, or null. An ask turn only reads, so it
   * needs no folder; a task's work that cannot run here goes to a computer
   * that can.
   */
  const blockedReason = useCallback(
    (mode: ChatAgentMode): string | null => {
      const runsHere = canStartAgentRuns() || model !== null;
      if (mode === "ask") return runsHere ? null : translate("workspace.agentsDesktop");
      if (!canStartAgentRuns()) return task ? null : translate("workspace.agentsDesktop");
      return folder ? null : translate("workspace.connectFolderFirst");
    },
    [folder, task, model],
  );

  const placeholder = useCallback(
    (mode: ChatAgentMode, mentions: boolean): string => {
      if (mode === "ask") return translate(mentions ? "workspace.askMention" : "workspace.askPlaceholder");
      if (!task) return translate(mentions ? "workspace.agentMention" : "workspace.codePlaceholder");
      return translate(canStartAgentRuns() ? "workspace.taskPlaceholder" : "workspace.taskRunsOnComputerPlaceholder");
    },
    [task],
  );

  const isBusy = useCallback(
    (mode: ChatAgentMode) =>
      mode === "ask"
        ? run?.askBusy === true
        : task
          ? (run?.runningTaskIds ?? []).includes(task.id)
          : run?.busy === true,
    [run, task],
  );

  const send = useCallback(
    (chat: AiChat | null, text: string, mode: ChatAgentMode) => {
      const turnContext = context();
      if (!turnContext) return;
      const failed = (failure: unknown) =>
        toast.error(failureText(failure) || translate("workspace.agentErrorOn", { name: projectName }));
      // A task's chat is the task's agent work, which picks the agents a
      // message mentions. A browser tab cannot ask there; a test page that
      // names its model asks in the chat directly.
      if (task && (mode === "agent" || canStartAgentRuns())) {
        void startTaskAgentWork(turnContext, { ...task }, text, taskRunDeps(), mode).catch(failed);
        return;
      }
      void runProjectChat(turnContext, text, [], mode, chat).catch(failed);
    },
    [context, projectName, task],
  );

  /** The running turn of the chat, as the runtime streams it. */
  const streamingFor = useCallback(
    (chatId: string | null) => {
      if (!chatId || !run) return null;
      const fallbackName = translate("workspace.agentFallbackName");
      if (run.askBusy && run.askSessionKey && chatIdOfSessionKey(run.askSessionKey) === chatId)
        return streamed(run.askAgentName || fallbackName, run.askStreamingText, run.askThoughts);
      const sessionKey = task ? run.sessionKeyByTaskId[task.id] : run.sessionKey;
      if (!sessionKey || chatIdOfSessionKey(sessionKey) !== chatId) return null;
      const agentName = (task && run.agentNameByTaskId[task.id]) || run.runningAgentName;
      const text = task ? (run.streamingByTaskId[task.id] ?? "") : run.streamingText;
      const steps = task ? (run.thoughtsByTaskId[task.id] ?? []) : run.thoughts;
      return streamed(agentName || fallbackName, text, steps);
    },
    [run, task],
  );

  const openLocalLink = useCallback(
    (target: string) => {
      const reveal = folder ? folderToRevealFor(folder, target) : null;
      if (!reveal) return void toast.error(translate("aiChats.linkOutsideFolder"));
      openLocalPath(reveal).catch((failure: unknown) => toast.error(failureText(failure)));
    },
    [folder],
  );

  return {
    blockedReason,
    placeholder,
    isBusy,
    send,
    streamingFor,
    openLocalLink,
    folder,
    hasFolder: folder !== null,
    hasRuntime: canStartAgentRuns() || model !== null,
  };
}
