import { useEffect, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { useAgentRuntime } from "@/features/agent-runtime";
import { useAuth } from "@/features/auth";
import { projectLocalPaths } from "@/features/project-settings";
import { backendClient, rowsOrThrow } from "@/platform/backend";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { GitWorkspacePanel, resolveProjectGitIdentity, type GitTask, type RemoteGitRoad } from "@/features/git";
import { RemoteRunnerSelect, useRemoteGitTree, useRemotePush } from "@/features/runner-service";
import { startConflictResolution } from "@/features/task-runs";
import { isDesktopApp } from "@/platform/shell/desktop";
import { TaskRunAppButton } from "@/features/run-app";
import { TaskReadOnlyDetail } from "@/features/task-detail";

const TASK_FIELDS =
  "id, name, project_id, task_number, status, archived_at, create_git_branch, git_branch, git_base_branch, git_base_commit, git_head_commit, git_merged_at";

function useProjectTasks(projectId: string): GitTask[] {
  const [tasks, setTasks] = useState<GitTask[]>([]);
  useEffect(() => {
    let current = true;
    // Without the tasks the panel still shows the task-style branches by name.
    const read = async () => {
      const answer = await backendClient
        .from("tasks")
        .select(TASK_FIELDS)
        .eq("project_id", projectId)
        .is("archived_at", null);
      if (current) setTasks(rowsOrThrow<GitTask>(answer));
    };
    read().catch(() => undefined);
    return () => {
      current = false;
    };
  }, [projectId]);
  return tasks;
}

interface ProjectReleaseFlags {
  release_enabled: boolean | null;
  changelog_enabled: boolean | null;
}

function useReleaseFlags(projectId: string): ProjectReleaseFlags | null {
  const [flags, setFlags] = useState<ProjectReleaseFlags | null>(null);
  useEffect(() => {
    let current = true;
    const read = async () => {
      const answer = await backendClient
        .from("projects")
        .select("release_enabled, changelog_enabled")
        .eq("id", projectId)
        .maybeSingle();
      if (current && !answer.error) setFlags(answer.data as ProjectReleaseFlags | null);
    };
    read().catch(() => undefined);
    return () => {
      current = false;
    };
  }, [projectId]);
  return flags;
}

/**
 * A page without the project's folder reaches git through one of the user's
 * computers that has it: that computer reads the tree and pushes.
 */
function useRemoteGitRoad(projectId: string, enabled: boolean): RemoteGitRoad | null {
  const remote = useRemoteGitTree(projectId, enabled);
  const pushing = useRemotePush(projectId, () => void remote.refresh());
  if (!enabled) return null;
  return {
    tree: remote.tree,
    loading: remote.loading,
    error: remote.error,
    refresh: async () => void (await remote.refresh()),
    runnerId: remote.runnerId,
    runnerPicker: (
      <RemoteRunnerSelect
        runners={remote.runners}
        loading={remote.runnersLoading}
        runnerId={remote.runnerId}
        onSelect={remote.selectRunner}
      />
    ),
    pushBusy: pushing.busy,
    pushMessage: pushing.message,
    push: pushing.push,
  };
}

/** The project's git workspace as a page of its own: the panel open over the project, closing returns to it. */
export function ProjectGitPage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const { user, profile, currentAccount, isAccountOwner } = useAuth();
  const releases = useReleaseFlags(id);
  const [paths] = usePersistedSetting(projectLocalPaths, user?.id ?? null);
  const tasks = useProjectTasks(id);
  const gitUser = resolveProjectGitIdentity(id, profile, user ? { id: user.id, email: user.email } : null);
  const cwd = paths[id] ?? null;
  const remote = useRemoteGitRoad(id, !isDesktopApp() && !cwd);
  const accountId = currentAccount?.id ?? null;
  const runningTaskIds = useAgentRuntime().projects[id]?.runningTaskIds;
  // A task named in the release notes opens for reading, above the releases.
  const [reading, setReading] = useState<{ id: string; name: string } | null>(null);
  return (
    <>
      <GitWorkspacePanel
        open
        onOpenChange={(open) => (open ? undefined : navigate(`/projects/${id}`))}
        cwd={cwd}
        remote={remote}
        projectId={id}
        accountId={accountId}
        tasks={tasks}
        runningTaskIds={runningTaskIds}
        gitUser={gitUser}
        releaseEnabled={releases?.release_enabled === true}
        changelogEnabled={releases?.changelog_enabled === true}
        canManageReleases={isAccountOwner}
        onOpenTask={(task) =>
          setReading({ id: task.id, name: tasks.find((known) => known.id === task.id)?.name ?? "" })
        }
        runButton={(defaultBranch) => (
          <TaskRunAppButton cwd={cwd} branch={defaultBranch} gitUser={gitUser} variant="full" />
        )}
        onResolveConflict={(task, instruction) =>
          startConflictResolution({ accountId, projectId: id, taskId: task.id, instruction })
        }
      />
      {reading ? (
        <TaskReadOnlyDetail
          open
          onOpenChange={(open) => (open ? undefined : setReading(null))}
          taskId={reading.id}
          projectId={id}
          name={reading.name}
        />
      ) : null}
    </>
  );
}
