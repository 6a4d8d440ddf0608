import { projectLocalPaths } from "@/features/project-settings";
import { backendClient, dataOrThrow, fetchAllPages, rowsOrThrow } from "@/platform/backend";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import type { ChangelogTask } from "../api";
import { isSameBranch } from "../model/branchNames";
import { trimmedOrNull } from "../model/gitTask";

/** A project's git and release settings, as the folder flows read them. */
export interface FolderProject {
  id: string;
  git_enabled: boolean | null;
  release_enabled: boolean | null;
  changelog_enabled: boolean | null;
  git_primary_branch: string | null;
}

export interface FolderReleaseConfig {
  branch: string;
  changelogEnabled: boolean;
}

function samePath(a: string, b: string): boolean {
  const plain = (path: string) => path.trim().replace(/(.)\/+$/, "$1");
  return plain(a) !== "" && plain(a) === plain(b);
}

export async function signedInUserId(): Promise<string | null> {
  const { data } = await backendClient.auth.getSession();
  return data.session?.user.id ?? null;
}

/** The ids of the signed-in user's projects whose local folder on this computer is `cwd`. */
export function folderProjectIds(cwd: string, userId: string): string[] {
  const paths = readPersistedSetting(projectLocalPaths, userId);
  return Object.entries(paths)
    .filter(([, path]) => samePath(path, cwd))
    .map(([id]) => id);
}

async function loadProjects(ids: readonly string[]): Promise<FolderProject[]> {
  if (ids.length === 0) return [];
  const answer = await backendClient
    .from("projects")
    .select("id, git_enabled, release_enabled, changelog_enabled, git_primary_branch")
    .in("id", [...ids]);
  return rowsOrThrow<FolderProject>(answer);
}

function releaseConfigOf(project: FolderProject): FolderReleaseConfig | null {
  if (project.git_enabled !== true || project.release_enabled !== true) return null;
  return {
    branch: trimmedOrNull(project.git_primary_branch) ?? "main",
    changelogEnabled: project.changelog_enabled === true,
  };
}

/** The folder's release settings, only when every project on the folder agrees on them. */
export async function loadFolderReleaseConfig(cwd: string): Promise<FolderReleaseConfig | null> {
  const userId = await signedInUserId();
  if (!userId) return null;
  const configs = (await loadProjects(folderProjectIds(cwd, userId))).map(releaseConfigOf);
  const [first] = configs;
  if (!first) return null;
  const agree = configs.every(
    (config) =>
      config !== null &&
      isSameBranch(config.branch, first.branch) &&
      config.changelogEnabled === first.changelogEnabled,
  );
  return agree ? first : null;
}

export async function loadChangelogBranch(cwd: string): Promise<string | null> {
  const config = await loadFolderReleaseConfig(cwd);
  return config?.changelogEnabled ? config.branch : null;
}

/** Every task of the folder's projects that a changelog can name: a number and a head commit. */
export async function loadChangelogTasks(cwd: string): Promise<ChangelogTask[]> {
  const userId = await signedInUserId();
  if (!userId) return [];
  const tasks: ChangelogTask[] = [];
  for (const projectId of folderProjectIds(cwd, userId)) {
    const rows = dataOrThrow(
      await fetchAllPages<{ task_number: number | null; git_head_commit: string | null }>((from, to) =>
        backendClient
          .from("tasks")
          .select("id, task_number, git_head_commit")
          .eq("project_id", projectId)
          .order("id")
          .range(from, to),
      ),
    );
    for (const row of rows) {
      const headCommit = trimmedOrNull(row.git_head_commit);
      if (typeof row.task_number === "number" && headCommit) tasks.push({ headCommit, taskNumber: row.task_number });
    }
  }
  return tasks;
}
