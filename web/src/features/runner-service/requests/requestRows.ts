// The request rows teammates write for a runner, as this page accepts them.
// The backend names a finished request "completed"; the web UI says "done".

export type RequestStatus = "pending" | "running" | "done" | "failed" | "cancelled";

const STATUSES: readonly RequestStatus[] = ["pending", "running", "done", "failed", "cancelled"];

export function requestStatusOf(value: unknown): RequestStatus | null {
  if (value === "completed") return "done";
  return STATUSES.includes(value as RequestStatus) ? (value as RequestStatus) : null;
}

/** The status as the backend's settle procedures take it. */
export function backendStatus(status: RequestStatus): string {
  return status === "done" ? "completed" : status;
}

export function isFinalRunStatus(status: RequestStatus | null): boolean {
  return status === "done" || status === "failed" || status === "cancelled";
}

type Row = Record<string, unknown>;

function texts<K extends string>(row: Row, keys: readonly K[]): Record<K, string> | null {
  const picked = {} as Record<K, string>;
  for (const key of keys) {
    const value = row[key];
    if (typeof value !== "string" || value === "") return null;
    picked[key] = value;
  }
  return picked;
}

const optionalText = (value: unknown) => (typeof value === "string" ? value : null);

export interface AgentRunRequest {
  id: string;
  account_id: string;
  project_id: string;
  task_id: string;
  agent_id: string | null;
  requested_by: string;
  runner_id: string;
  runner_user_id: string;
  message: string;
  status: RequestStatus;
  result_message: string | null;
  updated_at: string | null;
  created_at: string | null;
}

export function parseAgentRunRequest(row: Row | null | undefined): AgentRunRequest | null {
  if (!row) return null;
  const required = texts(row, ["id", "account_id", "task_id", "requested_by", "runner_id", "runner_user_id"] as const);
  const status = requestStatusOf(row.status);
  if (!required || !status) return null;
  return {
    ...required,
    // The backend keeps the task's project on the task; a row may carry it too.
    project_id: optionalText(row.project_id) ?? "",
    agent_id: optionalText(row.agent_id),
    message: optionalText(row.message) ?? "",
    status,
    result_message: optionalText(row.result_message),
    updated_at: optionalText(row.updated_at),
    created_at: optionalText(row.created_at),
  };
}

export interface MergeSettings {
  targetBranch: string;
  deleteSource: boolean;
}

export interface DesktopMergeRequest {
  id: string;
  account_id: string;
  task_id: string;
  requested_by: string;
  runner_id: string;
  runner_user_id: string;
  column: string;
  settings: MergeSettings;
  status: RequestStatus;
  result_message: string | null;
  updated_at: string | null;
}

export function parseDesktopMergeRequest(row: Row | null | undefined): DesktopMergeRequest | null {
  if (!row) return null;
  const required = texts(row, ["id", "account_id", "task_id", "requested_by", "runner_id", "runner_user_id"] as const);
  const status = requestStatusOf(row.status);
  if (!required || !status || typeof row.merge_delete_source !== "boolean") return null;
  return {
    ...required,
    column: optionalText(row.column) ?? "",
    settings: { targetBranch: optionalText(row.merge_target_branch) ?? "", deleteSource: row.merge_delete_source },
    status,
    result_message: optionalText(row.result_message),
    updated_at: optionalText(row.updated_at),
  };
}

/** The settings a runner claims and settles a merge with, as the backend compares them. */
export function expectedMergeSettings(settings: MergeSettings): Record<string, unknown> {
  return { merge_target_branch: settings.targetBranch || null, merge_delete_source: settings.deleteSource };
}

export interface DesktopGitRequest {
  id: string;
  requested_by: string;
  runner_id: string;
  project_id: string;
  status: RequestStatus;
  branch: string | null;
  created_at: string | null;
}

function parseGitRequest(row: Row | null | undefined, withBranch: boolean): DesktopGitRequest | null {
  if (!row) return null;
  const required = texts(row, ["id", "requested_by", "runner_id", "project_id"] as const);
  const status = requestStatusOf(row.status);
  if (!required || !status || status === "cancelled") return null;
  if (withBranch && row.branch !== null && typeof row.branch !== "string") return null;
  return {
    ...required,
    status,
    branch: withBranch ? optionalText(row.branch) : null,
    created_at: optionalText(row.created_at),
  };
}

export const parseDesktopTreeRequest = (row: Row | null | undefined) => parseGitRequest(row, false);
export const parseDesktopPushRequest = (row: Row | null | undefined) => parseGitRequest(row, true);
