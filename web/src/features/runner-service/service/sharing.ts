// Whether this computer is shared with an account, so that its members'
// runs may come here: the runner service announces the shared accounts
// with every registration and re-registers when they change.
import { desktopRunnerSharing } from "@/features/project-settings";
import { readPersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";

export const RUNNER_SHARING_EVENT = desktopRunnerSharing.event;

export function isRunnerSharedWith(accountId: string | null, userId: string | null): boolean {
  if (!accountId || !userId) return false;
  return readPersistedSetting(desktopRunnerSharing, userId).includes(accountId);
}

export function setRunnerSharing(accountId: string, userId: string, shared: boolean): void {
  const others = readPersistedSetting(desktopRunnerSharing, userId).filter((id) => id !== accountId);
  void writePersistedSetting(desktopRunnerSharing, shared ? [...others, accountId] : others, userId);
}
