import { translate } from "@/platform/i18n/translator";
import { gitProjectRelease, type GitReleaseAction, type GitUser } from "../api";
import { isSameBranch } from "../model/branchNames";
import { loadChangelogBranch, loadChangelogTasks, loadFolderReleaseConfig } from "./folderProjects";

export interface ReleaseOptions {
  action: GitReleaseAction;
  offset?: number | null;
  version?: string | null;
  expectedHead?: string | null;
  gitUser?: GitUser;
}

const ACTIONS_WITH_CHANGELOG = new Set<GitReleaseAction>(["preview", "create"]);

/** One release action on the folder's release branch; the folder's projects must agree on it. */
export async function runProjectRelease<T = unknown>(cwd: string, options: ReleaseOptions): Promise<T> {
  const config = await loadFolderReleaseConfig(cwd);
  if (!config) throw new Error(translate("projects.releaseUnavailable"));
  const changelogTasks = ACTIONS_WITH_CHANGELOG.has(options.action) ? await loadChangelogTasks(cwd) : [];
  return gitProjectRelease<T>({
    cwd,
    branch: config.branch,
    action: options.action,
    changelogEnabled: config.changelogEnabled,
    changelogTasks,
    offset: options.offset ?? null,
    version: options.version ?? null,
    expectedHead: options.expectedHead ?? null,
    gitUser: options.gitUser,
  });
}

/**
 * Writes the changelog on a plan's feature branch before the plan lands on
 * the release branch; answers the head the plan worker must then find.
 */
export async function preparePlanReleaseChangelog(
  cwd: string,
  planBranch: string,
  planTarget: string,
  head: string,
  gitUser?: GitUser,
): Promise<string> {
  const releaseBranch = await loadChangelogBranch(cwd);
  if (!releaseBranch || !isSameBranch(planTarget, releaseBranch)) return head;
  if (isSameBranch(planBranch, releaseBranch)) throw new Error(translate("projects.releasePlanTargetMismatch"));
  const result = await gitProjectRelease<{ head: string }>({
    cwd,
    branch: planBranch,
    action: "preparePlanChangelog",
    changelogEnabled: true,
    changelogTasks: await loadChangelogTasks(cwd),
    expectedHead: head,
    gitUser,
  });
  return result.head;
}
