// What the main window tells the persona about the agents at work.

export type AvatarStatus = {
  busy: boolean;
  taskName: string | null;
  projectName: string | null;
  queueRunning: boolean;
  queueProjectIds: string[];
  runningTaskIds: string[];
  startedAtByTaskId: Record<string, number>;
};

export const AVATAR_STATUS_KEY = "plinthwick-desktop-avatar-status";
export const AVATAR_STATUS_EVENT = "desktop-avatar-status";

export const EMPTY_AVATAR_STATUS: AvatarStatus = {
  busy: false,
  taskName: null,
  projectName: null,
  queueRunning: false,
  queueProjectIds: [],
  runningTaskIds: [],
  startedAtByTaskId: {},
};

const name = (value: unknown) => (typeof value === "string" && value.trim() ? value.trim() : null);
const ids = (value: unknown) =>
  Array.isArray(value) ? value.filter((id): id is string => typeof id === "string" && id.length > 0) : [];

/** Only the well-formed fields of a status record; the empty status for anything else. */
export function parseAvatarStatus(value: unknown): AvatarStatus {
  if (!value || typeof value !== "object" || Array.isArray(value)) return EMPTY_AVATAR_STATUS;
  const record = value as Record<string, unknown>;
  const started: Record<string, number> = {};
  const times = record.startedAtByTaskId;
  if (times && typeof times === "object" && !Array.isArray(times)) {
    for (const [id, at] of Object.entries(times)) {
      if (typeof at === "number" && Number.isFinite(at)) started[id] = at;
    }
  }
  return {
    busy: record.busy === true,
    taskName: name(record.taskName),
    projectName: name(record.projectName),
    queueRunning: record.queueRunning === true,
    queueProjectIds: ids(record.queueProjectIds),
    runningTaskIds: ids(record.runningTaskIds),
    startedAtByTaskId: started,
  };
}

export function readStoredAvatarStatus(): AvatarStatus {
  try {
    return parseAvatarStatus(JSON.parse(window.localStorage.getItem(AVATAR_STATUS_KEY) ?? "null"));
  } catch {
    return EMPTY_AVATAR_STATUS;
  }
}

/** The tooltip's status part: the task, else the project worked on, else waiting. */
export function statusLabel(status: AvatarStatus, t: (key: string, values?: Record<string, string>) => string): string {
  if (status.taskName) return status.taskName;
  if (status.busy && status.projectName) return t("workspace.workingOn", { project: status.projectName });
  if (status.busy) return t("workspace.working");
  return t("workspace.waitingTask");
}
