// The procedures on request rows. Every status change is conditional in the
// backend; the claims answer whether this call moved the row, and only then
// is the request served.
import { callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { backendStatus, expectedMergeSettings, type MergeSettings, type RequestStatus } from "./requestRows";

function messageOf(failure: unknown): string {
  const message = (failure as { message?: unknown } | null)?.message;
  return typeof message === "string" ? message.trim() : "";
}

async function call<T>(name: string, args: Record<string, unknown>, fallbackKey: string): Promise<T> {
  try {
    return await callOfficeRpc<T>(name, args);
  } catch (failure) {
    throw new Error(messageOf(failure) || translate(fallbackKey), { cause: failure });
  }
}

async function newRequestId(name: string, args: Record<string, unknown>, fallbackKey: string): Promise<string> {
  const row = await call<{ id?: unknown } | null>(name, args, fallbackKey);
  if (typeof row?.id !== "string" || row.id === "") throw new Error(translate(fallbackKey));
  return row.id;
}

// Agent runs ------------------------------------------------------------------------------

export function requestAgentRun(args: {
  runnerId: string;
  taskId: string;
  agentId: string | null;
  message: string;
}): Promise<string> {
  return newRequestId(
    "request_agent_run",
    { p_runner_id: args.runnerId, p_task_id: args.taskId, p_agent_id: args.agentId, p_message: args.message },
    "runnerService.requestFailed",
  );
}

export function claimAgentRunRequest(requestId: string): Promise<boolean> {
  return call<boolean>("claim_agent_run_request", { p_request_id: requestId }, "runnerService.updateFailed");
}

export async function touchAgentRunRequest(requestId: string): Promise<void> {
  await call("touch_agent_run_request", { p_request_id: requestId }, "runnerService.updateFailed");
}

/** Settles a request; false when it was already settled (by a cancel, or as stale). */
export function settleAgentRunRequest(requestId: string, status: RequestStatus, message: string | null) {
  return call<boolean>(
    "settle_agent_run_request",
    { p_request_id: requestId, p_status: backendStatus(status), p_message: message },
    "runnerService.updateFailed",
  );
}

// Merges ----------------------------------------------------------------------------------

export function requestDesktopMerge(args: {
  runnerId: string;
  taskId: string;
  column: string;
  settings: { targetBranch: string | null; deleteSource: boolean };
}): Promise<string> {
  return newRequestId(
    "request_desktop_merge",
    {
      p_runner_id: args.runnerId,
      p_task_id: args.taskId,
      p_column: args.column,
      p_merge_target_branch: args.settings.targetBranch ?? "",
      p_merge_delete_source: args.settings.deleteSource,
    },
    "runnerService.requestFailed",
  );
}

export function claimDesktopMergeRequest(requestId: string, settings: MergeSettings): Promise<boolean> {
  return call<boolean>(
    "claim_desktop_merge_request",
    { p_request_id: requestId, p_expected_settings: expectedMergeSettings(settings) },
    "runnerService.updateFailed",
  );
}

export async function touchDesktopMergeRequest(requestId: string): Promise<void> {
  await call("touch_desktop_merge_request", { p_request_id: requestId }, "runnerService.updateFailed");
}

export function settleDesktopMergeRequest(
  requestId: string,
  status: RequestStatus,
  message: string | null,
  settings: MergeSettings | null,
) {
  return call<boolean>(
    "settle_desktop_merge_request",
    {
      p_request_id: requestId,
      p_status: backendStatus(status),
      p_message: message,
      p_expected_settings: settings ? expectedMergeSettings(settings) : null,
    },
    "runnerService.updateFailed",
  );
}

// Branch trees and pushes -------------------------------------------------------------------

export function requestDesktopTree(runnerId: string, projectId: string): Promise<string> {
  return newRequestId(
    "request_desktop_tree",
    { p_runner_id: runnerId, p_project_id: projectId },
    "runnerService.treeNotCreated",
  );
}

export function requestDesktopPush(runnerId: string, projectId: string, branch: string): Promise<string> {
  return newRequestId(
    "request_desktop_push",
    { p_runner_id: runnerId, p_project_id: projectId, p_branch: branch.trim() },
    "runnerService.pushNotCreated",
  );
}

export type GitRequestKind = "tree" | "push";

export function claimGitRequest(kind: GitRequestKind, requestId: string): Promise<boolean> {
  const name = kind === "tree" ? "claim_desktop_tree_request" : "claim_desktop_push_request";
  return call<boolean>(name, { p_request_id: requestId }, "runnerService.updateFailed");
}

/** Moves a claimed tree or push request on; "running" again only refreshes it. */
export function updateGitRequest(
  kind: GitRequestKind,
  requestId: string,
  status: RequestStatus,
  message: string | null,
  snapshot: unknown = null,
) {
  const args = { p_request_id: requestId, p_status: backendStatus(status), p_message: message };
  if (kind === "push") return call<boolean>("update_desktop_push", args, "runnerService.updateFailed");
  return call<boolean>("update_desktop_tree", { ...args, p_snapshot: snapshot }, "runnerService.updateFailed");
}
