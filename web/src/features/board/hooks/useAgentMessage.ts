import { useCallback } from "react";
import { translate } from "@/platform/i18n/translator";
import { projectFolderOf } from "@/features/project-settings";
import type { ChatAgentMode } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { canStartAgentRuns, startTaskAgentWork, taskRunDeps, useTaskRunContextFor } from "@/features/task-runs";
import type { BoardProject } from "../api";
import type { KanbanTask } from "../model/boardTasks";

/** Where the message's work would run, which decides whether one can be written now. */
export type ComposerState = "local" | "remote" | "no-folder";

/** Whether a message to the task's agent can be written: the work runs here with a folder, or on a runner. */
export function composerStateOf(userId: string | null, projectId: string): ComposerState {
  if (!canStartAgentRuns()) return "remote";
  return projectFolderOf(userId, projectId) ? "local" : "no-folder";
}

/**
 * Sends a person's message to the task's agent: the run starts here, or,
 * where agents cannot run in this window, the user picks a computer that
 * has the project. The send box is free at once; the run reports through
 * the chat and its toasts.
 */
export function useAgentMessage(projects: readonly BoardProject[]) {
  const contextFor = useTaskRunContextFor(projects);
  return useCallback(
    (task: KanbanTask, message: string, mode: ChatAgentMode = "agent") => {
      const context = contextFor(task);
      if (!context) return;
      if (canStartAgentRuns() && !context.localPath) {
        toast.error(translate("projects.localPathRequired"));
        return;
      }
      void startTaskAgentWork(context, { ...task }, message, taskRunDeps(), mode).catch((failure: unknown) => {
        const text = failure instanceof Error ? failure.message.trim() : "";
        toast.error(text || translate("workspace.agentErrorOn", { name: context.projectName }));
      });
    },
    [contextFor],
  );
}
