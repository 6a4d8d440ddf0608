import { useCallback } from "react";
import { translate } from "@/platform/i18n/translator";
import { useAuth } from "@/features/auth";
import { resolveProjectGitIdentity } from "@/features/git";
import { projectFolderOf } from "@/features/projects";
import type { ChatAgentMode } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { canStartAgentRuns, startTaskAgentWork, taskRunDeps, type TaskRunContext } from "@/features/task-runs";
import type { BoardProject } from "../api";
import type { KanbanTask } from "../model/boardTasks";

/** The project facts a card's run context reads. */
export type RunProject = Pick<BoardProject, "id" | "name"> & { git_primary_branch: string | null };

/** The task facts a card's run context reads. */
export type RunTaskFacts = Pick<KanbanTask, "id" | "name" | "project_id" | "projectName">;

/** Where the message's work would run, which decides whether one can be written now. */
export type ComposerState = "local" | "remote" | "no-folder";

/** Whether a message to the task's agent can be written: the work runs here with a folder, or on a runner. */
export function composerStateOf(userId: string | null, projectId: string): ComposerState {
  if (!canStartAgentRuns()) return "remote";
  return projectFolderOf(userId, projectId) ? "local" : "no-folder";
}

/**
 * Who and where a card's agent work runs: this user, the account, the
 * project's folder on this computer and its git identity. Null with a
 * toast when no account is open.
 */
export function useTaskRunContextFor(projects: readonly RunProject[]) {
  const { user, profile, currentAccount } = useAuth();
  return useCallback(
    (task: RunTaskFacts): TaskRunContext | null => {
      if (!currentAccount || !user) {
        toast.error(translate("errors.accountUnavailable"));
        return null;
      }
      const project = projects.find((entry) => entry.id === task.project_id);
      return {
        accountId: currentAccount.id,
        userId: user.id,
        projectId: task.project_id,
        projectName: project?.name || task.projectName,
        projectDescription: null,
        localPath: projectFolderOf(user.id, task.project_id),
        gitPrimaryBranch: project?.git_primary_branch ?? null,
        gitUser: resolveProjectGitIdentity(task.project_id, profile, user),
      };
    },
    [projects, currentAccount, user, profile],
  );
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
