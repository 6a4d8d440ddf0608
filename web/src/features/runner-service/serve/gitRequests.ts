// The runner side of a browser's branch-tree and push requests: only the
// requesting user's own computer serves them, and only after its claim
// moved the row from pending to running, so two windows never serve one.
import { gitPushBranch, loadGitTreeSnapshot } from "@/features/git";
import { translate } from "@/platform/i18n/translator";
import { claimGitRequest, updateGitRequest, type GitRequestKind } from "../requests/requestCalls";
import type { DesktopGitRequest } from "../requests/requestRows";
import { keepAlive } from "./keepAlive";

export const GIT_REQUEST_KEEP_ALIVE_MS = 15_000;

export interface GitRequestRunner {
  userId: string;
  runnerId: string;
  localPathFor: (projectId: string) => string | null;
}

function errorText(failure: unknown, fallbackKey: string): string {
  const message = failure instanceof Error ? failure.message.trim() : typeof failure === "string" ? failure.trim() : "";
  return message || translate(fallbackKey);
}

async function serveClaimed(
  kind: GitRequestKind,
  request: DesktopGitRequest,
  runner: GitRequestRunner,
  work: (folder: string) => Promise<{ message: string | null; snapshot?: unknown }>,
  fallbackKey: string,
): Promise<void> {
  if (request.status !== "pending" || request.requested_by !== runner.userId || request.runner_id !== runner.runnerId) {
    return;
  }
  if (!(await claimGitRequest(kind, request.id))) return;
  const stop = keepAlive(() => updateGitRequest(kind, request.id, "running", null), GIT_REQUEST_KEEP_ALIVE_MS);
  try {
    const folder = runner.localPathFor(request.project_id);
    if (!folder) throw new Error(translate("runnerService.folderMissing"));
    const done = await work(folder);
    await updateGitRequest(kind, request.id, "done", done.message, done.snapshot ?? null);
  } catch (failure) {
    await updateGitRequest(kind, request.id, "failed", errorText(failure, fallbackKey));
  } finally {
    stop();
  }
}

export function serveDesktopTreeRequest(request: DesktopGitRequest, runner: GitRequestRunner): Promise<void> {
  return serveClaimed(
    "tree",
    request,
    runner,
    async (folder) => ({ message: null, snapshot: await loadGitTreeSnapshot(folder, { fetchRemote: true }) }),
    "runnerService.treeFailed",
  );
}

export function serveDesktopPushRequest(request: DesktopGitRequest, runner: GitRequestRunner): Promise<void> {
  return serveClaimed(
    "push",
    request,
    runner,
    async (folder) => {
      let branch = request.branch?.trim() ?? "";
      if (!branch) branch = (await loadGitTreeSnapshot(folder, { fetchRemote: false })).current?.trim() ?? "";
      if (!branch) throw new Error(translate("runnerService.noCurrentBranch"));
      await gitPushBranch(folder, branch);
      return { message: translate("runnerService.pushDone", { branch }) };
    },
    "runnerService.pushFailed",
  );
}
