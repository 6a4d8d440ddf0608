// The persisted settings of the web UI: where each one is kept, under which
// key, which event announces it and what it reads as when absent or invalid.
import { oneOfOrDefault, parseJsonObject, parseJsonValue, type PersistedSetting } from "./persistedSetting";

function stringEntries(raw: string | null): Record<string, string> {
  const entries: Record<string, string> = {};
  for (const [id, value] of Object.entries(parseJsonObject(raw))) {
    if (typeof value === "string") entries[id] = value;
  }
  return entries;
}

function trimmedText(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return Boolean(value) && typeof value === "object" && !Array.isArray(value);
}

function distinctTrimmedStrings(raw: string | null, limit = Infinity): string[] {
  const value = parseJsonValue(raw);
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  for (const entry of value) {
    const text = trimmedText(entry);
    if (text && !seen.has(text)) seen.add(text);
    if (seen.size >= limit) break;
  }
  return [...seen];
}

export const projectLocalPaths: PersistedSetting<Record<string, string>> = {
  key: "plinthwick-code-project-paths",
  event: "plinthwick-project-local-paths",
  structured: true,
  parse: stringEntries,
};

export type ProjectIsolation = "none" | "light";
export const projectIsolation: PersistedSetting<Record<string, ProjectIsolation>> = {
  key: "plinthwick-code-project-isolation",
  event: "plinthwick-project-isolation",
  structured: true,
  parse: (raw) => {
    const entries: Record<string, ProjectIsolation> = {};
    // "light" is the default and is kept as the absence of an entry.
    for (const [id, value] of Object.entries(parseJsonObject(raw))) if (value === "none") entries[id] = "none";
    return entries;
  },
};

export type TaskModel = { provider: string; model: string };
export const taskModels: PersistedSetting<Record<string, TaskModel>> = {
  key: "plinthwick-code-task-models",
  event: "plinthwick-task-models",
  structured: true,
  parse: (raw) => {
    const entries: Record<string, TaskModel> = {};
    for (const [id, value] of Object.entries(parseJsonObject(raw))) {
      if (!isRecord(value)) continue;
      const provider = trimmedText(value.provider);
      const model = trimmedText(value.model);
      if (provider && model) entries[id] = { provider, model };
    }
    return entries;
  },
};

export type ChatAgentMode = "ask" | "agent";
export const chatAgentMode: PersistedSetting<ChatAgentMode> = {
  key: "plinthwick-code-chat-mode",
  event: "plinthwick-chat-agent-mode",
  parse: oneOfOrDefault<ChatAgentMode>(["ask", "agent"], "ask"),
  serialize: (value) => value,
};

export type GitIdentity = { name: string; email: string };
export const projectGitIdentity: PersistedSetting<Record<string, GitIdentity>> = {
  key: "plinthwick-code-project-git-identity",
  event: "plinthwick-project-git-identity",
  structured: true,
  parse: (raw) => {
    const entries: Record<string, GitIdentity> = {};
    for (const [id, value] of Object.entries(parseJsonObject(raw))) {
      if (!isRecord(value)) continue;
      const name = trimmedText(value.name);
      const email = trimmedText(value.email);
      if (name || email) entries[id] = { name, email };
    }
    return entries;
  },
};

export const desktopRunnerSharing: PersistedSetting<string[]> = {
  key: "plinthwick-code-runner-sharing",
  event: "plinthwick-desktop-runner-sharing",
  structured: true,
  parse: (raw) => distinctTrimmedStrings(raw),
};

export type OfflineSession = {
  userId: string;
  profile: Record<string, unknown> & { id: string; email: string; status: "approved" };
  accounts: Array<Record<string, unknown> & { id: string; name: string }>;
};
export const offlineSession: PersistedSetting<OfflineSession | null> = {
  key: "plinthwick-offline-session",
  event: "plinthwick-offline-session",
  structured: true,
  parse: (raw) => {
    const value = parseJsonValue(raw);
    if (!isRecord(value) || typeof value.userId !== "string" || !isRecord(value.profile)) return null;
    const profile = value.profile;
    if (typeof profile.id !== "string" || typeof profile.email !== "string" || profile.status !== "approved") {
      return null;
    }
    const accounts = Array.isArray(value.accounts)
      ? value.accounts.filter(
          (account) => isRecord(account) && typeof account.id === "string" && typeof account.name === "string",
        )
      : [];
    if (accounts.length === 0) return null;
    return value as OfflineSession;
  },
};

export type OfflineProject = {
  id: string;
  name: string;
  icon: string | null;
  logo_path: string | null;
  git_enabled: boolean;
  git_conventions_enabled: boolean;
};
export const offlineProjects: PersistedSetting<OfflineProject[]> = {
  key: "plinthwick-offline-projects",
  event: "plinthwick-offline-projects",
  structured: true,
  parse: (raw) => {
    const value = parseJsonValue(raw);
    if (!Array.isArray(value)) return [];
    return value
      .filter((row) => isRecord(row) && typeof row.id === "string" && typeof row.name === "string")
      .map((row) => ({
        id: row.id,
        name: row.name,
        icon: typeof row.icon === "string" ? row.icon : null,
        logo_path: typeof row.logo_path === "string" ? row.logo_path : null,
        git_enabled: row.git_enabled === true,
        git_conventions_enabled: row.git_conventions_enabled === true,
      }));
  },
};

// The desk plant's own schema belongs to the office; here the text must at
// least be a JSON object, and anything else is reported to the reader.
export const deskPlant: PersistedSetting<Record<string, unknown> | null> = {
  key: "plinthwick:desk-plant",
  event: "plinthwick:desk-plant-changed",
  structured: true,
  parse: (raw) => {
    if (raw === null) return null;
    const value: unknown = JSON.parse(raw);
    if (value === null) return null;
    if (!isRecord(value)) throw new Error("Desk plant record is not an object");
    return value;
  },
};

export const RECENT_PROJECTS_LIMIT = 20;
export const recentProjects: PersistedSetting<string[]> = {
  key: "plinthwick-recent-projects",
  event: "plinthwick-recent-projects",
  parse: (raw) => distinctTrimmedStrings(raw, RECENT_PROJECTS_LIMIT),
};

export const projectRunFavorites: PersistedSetting<Record<string, string[]>> = {
  key: "plinthwick-project-run-favorites",
  event: "plinthwick-project-run-favorites",
  parse: (raw) => {
    const entries: Record<string, string[]> = {};
    for (const [id, value] of Object.entries(parseJsonObject(raw))) {
      if (Array.isArray(value)) entries[id] = value.filter((command): command is string => typeof command === "string");
    }
    return entries;
  },
};

export type GanttViewMode = "day" | "week" | "month";
export const ganttViewMode: PersistedSetting<GanttViewMode> = {
  key: "gantt-view-mode",
  event: "plinthwick-gantt-view-mode",
  parse: oneOfOrDefault<GanttViewMode>(["day", "week", "month"], "month"),
  serialize: (value) => value,
};

export type GanttDetailLevel = "summary" | "phases";
export const globalGanttDetailLevel: PersistedSetting<GanttDetailLevel> = {
  key: "global-gantt-detail-level",
  event: "plinthwick-global-gantt-detail-level",
  parse: oneOfOrDefault<GanttDetailLevel>(["summary", "phases"], "summary"),
  serialize: (value) => value,
};

export const desktopTobbinVisible: PersistedSetting<boolean> = {
  key: "plinthwick:desktop-tobbin-visible",
  event: "plinthwick:desktop-tobbin-visibility-changed",
  parse: (raw) => raw !== "false",
  serialize: (value) => (value ? "true" : "false"),
};

export type ChatSize = { width: number; height: number };
const CHAT_SIZE_MIN: ChatSize = { width: 336, height: 372 };
const CHAT_SIZE_DEFAULT: ChatSize = { width: 420, height: 720 };
export const desktopTobbinChatSize: PersistedSetting<ChatSize> = {
  key: "plinthwick:desktop-tobbin-chat-size",
  event: "plinthwick:desktop-tobbin-chat-size-changed",
  parse: (raw) => {
    const stored = parseJsonObject(raw);
    const side = (name: keyof ChatSize) => {
      const value = stored[name];
      if (typeof value !== "number" || !Number.isFinite(value)) return CHAT_SIZE_DEFAULT[name];
      return Math.max(value, CHAT_SIZE_MIN[name]);
    };
    return { width: side("width"), height: side("height") };
  },
};
