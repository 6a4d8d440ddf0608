import type { ActivityStep } from "@/features/agents";

/** What this computer's agents are doing for one project. */
export type ProjectRunState = {
  projectId: string;
  projectName: string;
  busy: boolean;
  queueRunning: boolean;
  runningTaskId: string | null;
  runningTaskName: string | null;
  runningTaskIds: string[];
  queuedTaskIds: string[];
  streamingText: string;
  activity: string[];
  thoughts: ActivityStep[];
  thoughtsByTaskId: Record<string, ActivityStep[]>;
  streamingByTaskId: Record<string, string>;
  sessionKey: string | null;
  sessionKeyByTaskId: Record<string, string>;
  startedAtByTaskId: Record<string, number>;
  runningAgentName: string | null;
  runningAgentAvatar: string | null;
  agentNameByTaskId: Record<string, string>;
  agentAvatarByTaskId: Record<string, string>;
  askAgentName: string | null;
  accountId: string | null;
  userId: string | null;
  localPath: string | null;
  askBusy: boolean;
  askSessionKey: string | null;
  askStreamingText: string;
  askThoughts: ActivityStep[];
};

export function defaultRunState(projectId: string): ProjectRunState {
  return {
    projectId,
    projectName: "",
    busy: false,
    queueRunning: false,
    runningTaskId: null,
    runningTaskName: null,
    runningTaskIds: [],
    queuedTaskIds: [],
    streamingText: "",
    activity: [],
    thoughts: [],
    thoughtsByTaskId: {},
    streamingByTaskId: {},
    sessionKey: null,
    sessionKeyByTaskId: {},
    startedAtByTaskId: {},
    runningAgentName: null,
    runningAgentAvatar: null,
    agentNameByTaskId: {},
    agentAvatarByTaskId: {},
    askAgentName: null,
    accountId: null,
    userId: null,
    localPath: null,
    askBusy: false,
    askSessionKey: null,
    askStreamingText: "",
    askThoughts: [],
  };
}

/** A run another computer does for this account, as the remote-run observer reports it. */
export type RemoteRunEntry = {
  requestId: string;
  projectId: string;
  taskId: string;
  requesterId: string;
  runnerUserId: string;
  runnerLabel: string;
  status: string;
};

/** The running part of a project's state, kept in the local store across reloads. */
export type StoredRunRecord = Pick<
  ProjectRunState,
  | "projectId"
  | "projectName"
  | "accountId"
  | "userId"
  | "localPath"
  | "queueRunning"
  | "runningTaskId"
  | "runningTaskName"
  | "runningTaskIds"
  | "sessionKey"
  | "sessionKeyByTaskId"
  | "startedAtByTaskId"
>;

export const RUNTIME_STORE_KEY = "plinthwick-agent-runtime-v1";
export const NOTICES_STORE_KEY = "plinthwick-agent-runtime-notices-v1";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function text(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function texts(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === "string" && item !== "") : [];
}

function textMap(value: unknown): Record<string, string> {
  if (!isRecord(value)) return {};
  return Object.fromEntries(
    Object.entries(value).filter(([, item]) => typeof item === "string" && item !== ""),
  ) as Record<string, string>;
}

function timeMap(value: unknown): Record<string, number> {
  if (!isRecord(value)) return {};
  return Object.fromEntries(
    Object.entries(value).filter(([, item]) => typeof item === "number" && Number.isFinite(item)),
  ) as Record<string, number>;
}

function parseList(raw: string | null): unknown[] {
  if (!raw) return [];
  try {
    const value: unknown = JSON.parse(raw);
    return Array.isArray(value) ? value : [];
  } catch {
    return [];
  }
}

/** The stored records that name a project; every field read defensively. */
export function parseStoredRecords(raw: string | null): StoredRunRecord[] {
  const records: StoredRunRecord[] = [];
  for (const item of parseList(raw)) {
    if (!isRecord(item)) continue;
    const projectId = text(item.projectId);
    if (!projectId) continue;
    records.push({
      projectId,
      projectName: text(item.projectName) ?? "",
      accountId: text(item.accountId),
      userId: text(item.userId),
      localPath: text(item.localPath),
      queueRunning: item.queueRunning === true,
      runningTaskId: text(item.runningTaskId),
      runningTaskName: text(item.runningTaskName),
      runningTaskIds: texts(item.runningTaskIds),
      sessionKey: text(item.sessionKey),
      sessionKeyByTaskId: textMap(item.sessionKeyByTaskId),
      startedAtByTaskId: timeMap(item.startedAtByTaskId),
    });
  }
  return records;
}

export function storedRecordOf(state: ProjectRunState): StoredRunRecord {
  return {
    projectId: state.projectId,
    projectName: state.projectName,
    accountId: state.accountId,
    userId: state.userId,
    localPath: state.localPath,
    queueRunning: state.queueRunning,
    runningTaskId: state.runningTaskId,
    runningTaskName: state.runningTaskName,
    runningTaskIds: state.runningTaskIds,
    sessionKey: state.sessionKey,
    sessionKeyByTaskId: state.sessionKeyByTaskId,
    startedAtByTaskId: state.startedAtByTaskId,
  };
}

/** A project's state rebuilt from its stored record after a reload: still running. */
export function restoredRunState(record: StoredRunRecord): ProjectRunState {
  const runningTaskIds = record.runningTaskIds.length
    ? record.runningTaskIds
    : record.runningTaskId
      ? [record.runningTaskId]
      : [];
  return { ...defaultRunState(record.projectId), ...record, runningTaskIds, busy: true };
}

/** A finished run waiting for the user to see it. */
export type FinishNotice = {
  projectId: string;
  projectName: string;
  accountId: string | null;
  taskId: string | null;
  taskName: string;
};

export function parseNotices(raw: string | null): FinishNotice[] {
  const notices: FinishNotice[] = [];
  for (const item of parseList(raw)) {
    if (!isRecord(item)) continue;
    const projectId = text(item.projectId);
    const taskName = text(item.taskName);
    if (!projectId || !taskName) continue;
    notices.push({
      projectId,
      projectName: text(item.projectName) ?? "",
      accountId: text(item.accountId),
      taskId: text(item.taskId),
      taskName,
    });
  }
  return notices;
}

export function noticeIdentity(notice: FinishNotice): string {
  return [notice.projectId, notice.taskId ?? "", notice.taskName].join(":");
}
