// What the projects mapped to one folder of this computer say about its git:
// the delivery head a plan recorded for a merge, the release configuration
// and the tasks its changelog names.
import { projectLocalPaths } from "@/features/projects";
import { backendClient, callOfficeRpc, dataOrThrow, fetchAllPages, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import type { ChangelogTask } from "./api";

export type FolderReleaseConfig = { branch: string; changelogEnabled: boolean };

type ProjectReleaseRow = {
  git_enabled: boolean | null;
  release_enabled: boolean | null;
  changelog_enabled: boolean | null;
  git_primary_branch: string | null;
};

type ChangelogTaskRow = { task_number: number | null; git_head_commit: string | null };

async function signedInUserId(): Promise<string | null> {
  const { data } = await backendClient.auth.getSession();
  return data.session?.user.id ?? null;
}

/** The signed-in user's projects whose folder on this computer is `cwd`. */
export function projectsOnFolder(userId: string, cwd: string): string[] {
  const paths = readPersistedSetting(projectLocalPaths, userId);
  return Object.entries(paths)
    .filter(([, path]) => path === cwd)
    .map(([projectId]) => projectId);
}

/**
 * The commit a plan delivered for merging `source` into `target` in this
 * folder, or null when no project records one. Projects that disagree make
 * the merge fail, since either head could be the wrong one.
 */
export async function loadMergeSourceHead(cwd: string, source: string, target: string): Promise<string | null> {
  const userId = await signedInUserId();
  if (!userId) throw new Error(translate("git.authRequired"));
  const projectIds = projectsOnFolder(userId, cwd);
  if (projectIds.length === 0) throw new Error(translate("git.mergeProjectUnavailable"));
  const heads = new Set<string>();
  for (const projectId of projectIds) {
    const head = await callOfficeRpc<string | null>("project_merge_source_head", {
      p_project_id: projectId,
      p_source: source,
      p_target: target,
    });
    if (typeof head === "string" && head) heads.add(head);
  }
  if (heads.size > 1) throw new Error(translate("git.deliveryHeadsDiffer"));
  return heads.size === 1 ? [...heads][0] : null;
}

function releaseConfigOf(row: ProjectReleaseRow): FolderReleaseConfig | null {
  if (row.git_enabled !== true || row.release_enabled !== true) return null;
  return { branch: row.git_primary_branch?.trim() || "main", changelogEnabled: row.changelog_enabled === true };
}

/**
 * The folder's release configuration, when every project on it has releases
 * on with the same branch and changelog choice; null otherwise.
 */
export async function loadFolderReleaseConfig(cwd: string): Promise<FolderReleaseConfig | null> {
  const userId = await signedInUserId();
  if (!userId) return null;
  const projectIds = projectsOnFolder(userId, cwd);
  if (projectIds.length === 0) return null;
  const rows = rowsOrThrow<ProjectReleaseRow>(
    await backendClient
      .from("projects")
      .select("git_enabled, release_enabled, changelog_enabled, git_primary_branch")
      .in("id", projectIds),
  );
  if (rows.length !== projectIds.length) return null;
  const configs = rows.map(releaseConfigOf);
  const [first] = configs;
  const agree = configs.every(
    (config) => config && first && config.branch === first.branch && config.changelogEnabled === first.changelogEnabled,
  );
  return agree ? first : null;
}

/** The branch whose merges update the folder's changelog, or null when no changelog is managed. */
export async function loadChangelogBranch(cwd: string): Promise<string | null> {
  const config = await loadFolderReleaseConfig(cwd);
  return config?.changelogEnabled ? config.branch : null;
}

async function projectChangelogTasks(projectId: string): Promise<ChangelogTask[]> {
  const rows = dataOrThrow(
    await fetchAllPages<ChangelogTaskRow>((from, to) =>
      backendClient
        .from("tasks")
        .select("task_number, git_head_commit")
        .eq("project_id", projectId)
        .order("id")
        .range(from, to),
    ),
  );
  return rows.flatMap((row) =>
    typeof row.task_number === "number" && row.git_head_commit
      ? [{ headCommit: row.git_head_commit, taskNumber: row.task_number }]
      : [],
  );
}

/** Every task of the folder's projects with a number and a head commit, for the changelog. */
export async function loadChangelogTasks(cwd: string): Promise<ChangelogTask[]> {
  const userId = await signedInUserId();
  if (!userId) return [];
  const tasks: ChangelogTask[] = [];
  for (const projectId of projectsOnFolder(userId, cwd)) tasks.push(...(await projectChangelogTasks(projectId)));
  return tasks;
}
