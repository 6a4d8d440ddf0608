import { useEffect, useMemo, useState } from "react";
import { useAuth } from "@/features/auth";
import { backendClient } from "@/platform/backend";
import { readPersistedSetting, usePersistedSetting } from "@/platform/store/persistedSetting";
import { ownPresenceStatus, type PersonStatus } from "./personStatus";
import { createPresenceWatches, type PresenceSource, type PresentPeople } from "./presenceWatches";

const NOBODY: PresentPeople = new Map();

const presence = createPresenceWatches(backendClient as unknown as PresenceSource);

/**
 * The account's people who have the application open, with the status each
 * chose, this user included while this page is: everyone announces themself
 * on the account's presence channel under their user id.
 */
export function usePresentPeople(accountId: string | null, userId: string | null): PresentPeople {
  const [people, setPeople] = useState<PresentPeople>(NOBODY);
  useEffect(() => {
    setPeople(NOBODY);
    if (!accountId || !userId) return;
    return presence.watch(accountId, userId, { status: readPersistedSetting(ownPresenceStatus, userId) }, setPeople);
  }, [accountId, userId]);
  return people;
}

/** The ids of the account's people who have the application open. */
export function useAccountPresence(accountId: string | null, userId: string | null): ReadonlySet<string> {
  const people = usePresentPeople(accountId, userId);
  return useMemo(() => new Set(people.keys()), [people]);
}

/** The present people of the signed-in user's current account. */
export function useAppPresence(): PresentPeople {
  const { currentAccount, user } = useAuth();
  return usePresentPeople(currentAccount?.id ?? null, user?.id ?? null);
}

/** The status the signed-in user shows, and the way to change it; the account hears the change at once. */
export function useMyPresenceStatus(): [PersonStatus, (status: PersonStatus) => void] {
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const [status, store] = usePersistedSetting(ownPresenceStatus, user?.id ?? null);
  useEffect(() => {
    if (accountId) presence.announce(accountId, { status });
  }, [accountId, status]);
  return [status, store];
}
