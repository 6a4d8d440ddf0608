// Putting the project folder on the branch to try before its run starts.
// Only branches are checked out here; nothing is ever merged.
import {
  folderProjectIds,
  gitCheckoutBranch,
  gitPreviewBranch,
  isSameBranch,
  loadGitTreeSnapshot,
  normalizeBranchName,
  PREVIEW_BRANCH,
  signedInUserId,
  type GitBranchRow,
  type GitTreeSnapshot,
} from "@/features/git";
import { toast } from "@/features/toasts";
import { backendClient, dataOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import type { RunRequest } from "../model/runAppStore";

export type RunPreview = { previewReady: boolean; redirect?: string };

/** True when the folder is some project's local folder and every such project has git enabled. */
export async function projectsUsingFolder(folder: string): Promise<boolean> {
  const userId = await signedInUserId();
  const ids = userId ? folderProjectIds(folder, userId) : [];
  if (ids.length === 0) return false;
  for (const id of ids) {
    const row = dataOrThrow(
      await backendClient.from("projects").select("git_enabled").eq("id", id).maybeSingle<{ git_enabled: boolean }>(),
    );
    if (row?.git_enabled !== true) return false;
  }
  return true;
}

/** A branch a run never turns into a trial branch: the main lines and the trial branch itself. */
export function isProtectedRunBranch(
  name: string | null | undefined,
  defaultBranch: string | null | undefined,
): boolean {
  const branch = normalizeBranchName(name);
  return (
    branch === "" ||
    branch === PREVIEW_BRANCH ||
    isSameBranch(branch, defaultBranch) ||
    branch === "main" ||
    branch === "master"
  );
}

const trimmed = (text: string | null | undefined) => (text ?? "").trim();

function branchRow(tree: GitTreeSnapshot | null, name: string): GitBranchRow | undefined {
  if (!tree || !name) return undefined;
  return [...tree.branches, ...tree.remoteBranches].find((row) => isSameBranch(row.name, name));
}

async function checkoutUnlessCurrent(folder: string, tree: GitTreeSnapshot | null, branch: string) {
  if (!isSameBranch(tree?.current, branch)) await gitCheckoutBranch(folder, branch);
}

async function readTree(folder: string, branchAsked: boolean): Promise<GitTreeSnapshot | null> {
  try {
    return await loadGitTreeSnapshot(folder, { fetchRemote: false });
  } catch (failure) {
    if (branchAsked) throw failure;
    return null;
  }
}

function checkedOut(result: { checkedOutAt?: string | null }): RunPreview {
  if (!result.checkedOutAt) throw new Error(translate("workspace.runAppPreviewNotCheckedOut"));
  return { previewReady: true };
}

/** The branch to put on the trial branch, and its base; none when the asked branch is protected. */
function workBranch(tree: GitTreeSnapshot | null, asked: string, request: RunRequest | null) {
  const defaultBranch = tree?.defaultBranch ?? null;
  const base = (fallback: string | null | undefined) => trimmed(request?.base) || fallback || defaultBranch;
  if (asked)
    return isProtectedRunBranch(asked, defaultBranch) ? null : { branch: asked, base: base(tree?.preview?.base) };
  const source = tree?.preview?.source;
  if (source && !isProtectedRunBranch(source, defaultBranch))
    return { branch: source, base: base(tree?.preview?.base) };
  const current = tree?.current;
  if (current && !isProtectedRunBranch(current, defaultBranch)) {
    return { branch: current, base: base(branchRow(tree, current)?.parent) };
  }
  return null;
}

/** Prepares the folder for the run; the answer says whether it is on a freshly prepared trial branch. */
export async function prepareRunPreview(folder: string, request: RunRequest | null): Promise<RunPreview> {
  if (!(await projectsUsingFolder(folder))) return { previewReady: false };
  return previewGitFolder(folder, request);
}

/** The git part of the preparation, for a folder whose projects all use git. */
export async function previewGitFolder(folder: string, request: RunRequest | null): Promise<RunPreview> {
  const asked = trimmed(request?.branch);
  const tree = await readTree(folder, asked !== "");
  const gitUser = request?.gitUser;

  if (request?.sourceCommit) {
    if (!asked) throw new Error(translate("workspace.runAppReleaseNeedsBranch"));
    return checkedOut(await gitPreviewBranch(folder, asked, { gitUser, sourceCommit: request.sourceCommit }));
  }

  const row = branchRow(tree, asked);
  const headCommit = trimmed(request?.headCommit);
  const merged = row
    ? row.merged
    : Boolean(request?.mergedAt) || (headCommit !== "" && (tree?.defaultBranchCommits ?? []).includes(headCommit));

  if (asked && request?.checkoutOnly) {
    await checkoutUnlessCurrent(folder, tree, asked);
    return { previewReady: false };
  }

  const target = normalizeBranchName(request?.base) || row?.parent || tree?.defaultBranch || "";
  if (!isProtectedRunBranch(asked, tree?.defaultBranch) && merged && target) {
    await checkoutUnlessCurrent(folder, tree, target);
    toast.success(translate("workspace.runAppBranchMerged", { branch: asked, target }));
    return { previewReady: false, redirect: target };
  }

  const work = workBranch(tree, asked, request);
  if (!work) {
    if (asked) await checkoutUnlessCurrent(folder, tree, asked);
    return { previewReady: asked === PREVIEW_BRANCH };
  }
  return checkedOut(await gitPreviewBranch(folder, work.branch, { base: work.base, gitUser }));
}
