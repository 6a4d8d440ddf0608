// The workspace's remembered places.
import { type PersistedSetting, distinctTrimmedStrings } from "@/platform/store/persistedSetting";

export const RECENT_PROJECTS_LIMIT = 20;
export const recentProjects: PersistedSetting<string[]> = {
  key: "plinthwick-recent-projects",
  event: "plinthwick-recent-projects",
  parse: (raw) => distinctTrimmedStrings(raw, RECENT_PROJECTS_LIMIT),
};
