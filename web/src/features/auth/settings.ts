// The signed-in state kept for starting without a network.
import { type PersistedSetting, isRecord, parseJsonValue } from "@/platform/store/persistedSetting";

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
