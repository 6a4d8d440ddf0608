import type { MyAccount } from "./api";
import { readPersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";
import { offlineSession } from "./settings";
import type { Profile } from "./model/types";

export type AuthSnapshot = { userId: string; profile: Profile; accounts: MyAccount[] };

/** The last signed-in state, for starting without a network; null when absent or not usable. */
export function readSnapshot(): AuthSnapshot | null {
  try {
    const stored = readPersistedSetting(offlineSession);
    if (!stored || stored.userId.trim() === "" || stored.profile.id.trim() === "") return null;
    const accounts = stored.accounts.filter((account) => account.id.trim() !== "");
    if (accounts.length === 0) return null;
    return {
      userId: stored.userId,
      profile: stored.profile as unknown as Profile,
      accounts: accounts as unknown as MyAccount[],
    };
  } catch {
    return null;
  }
}

/** The account the user last worked in, from the last signed-in state; null when unknown. */
export function lastCurrentAccountId(): string | null {
  const snapshot = readSnapshot();
  const accountId = snapshot?.profile.current_account_id ?? null;
  return snapshot?.accounts.some((account) => account.id === accountId) ? accountId : null;
}

export function writeSnapshot(snapshot: AuthSnapshot): void {
  writePersistedSetting(offlineSession, snapshot as never);
}

export function clearSnapshot(): void {
  if (readPersistedSetting(offlineSession) !== null) writePersistedSetting(offlineSession, null);
}
