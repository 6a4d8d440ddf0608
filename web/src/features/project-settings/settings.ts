// Each project's settings on this computer.
import {
  type PersistedSetting,
  distinctTrimmedStrings,
  isRecord,
  parseJsonObject,
  readPersistedSetting,
  stringEntries,
  trimmedText,
} from "@/platform/store/persistedSetting";

export const projectLocalPaths: PersistedSetting<Record<string, string>> = {
  key: "plinthwick-code-project-paths",
  event: "plinthwick-project-local-paths",
  structured: true,
  parse: stringEntries,
};

/**
 * The folder the user set on this computer for the project, or null. The
 * folders are kept per user, so a read without the user would find none.
 */
export function projectFolderOf(userId: string | null | undefined, projectId: string): string | null {
  if (!userId) return null;
  return readPersistedSetting(projectLocalPaths, userId)[projectId]?.trim() || null;
}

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

export const desktopRunnerSharing: PersistedSetting<string[]> = {
  key: "plinthwick-code-runner-sharing",
  event: "plinthwick-desktop-runner-sharing",
  structured: true,
  parse: (raw) => distinctTrimmedStrings(raw),
};
