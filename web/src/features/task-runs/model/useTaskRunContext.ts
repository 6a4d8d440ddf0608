import { useCallback } from "react";
import { translate } from "@/platform/i18n/translator";
import { useAuth } from "@/features/auth";
import { resolveProjectGitIdentity } from "@/features/git";
import { projectFolderOf } from "@/features/project-settings";
import { toast } from "@/features/toasts";
import type { TaskRunContext } from "./taskRun";

/** The project facts a card's run context reads. */
export type RunProject = { id: string; name: string; git_primary_branch: string | null };

/** The task facts a card's run context reads. */
export type RunTaskFacts = { id: string; name: string; project_id: string; projectName: string };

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
