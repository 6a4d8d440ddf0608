import { useEffect, useRef, useState } from "react";
import type { PresentPeople } from "@/features/presence";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { loadOfficeDirectory } from "./searchApi";
import { withPresence, type DirectoryRow } from "./searchOptions";

const CHECK_LIMIT = 500;

/**
 * Checks a chosen person against a fresh read of the directory before
 * offering any action: they must still be in the account and online.
 * Only the latest check counts, and a change of account, user or route drops it.
 */
export function usePersonCheck(scope: {
  accountId: string | null;
  userId: string | null;
  pathname: string;
  present: PresentPeople;
}) {
  const t = useTranslate();
  // The answer is checked against presence as it is when it arrives.
  const present = useRef(scope.present);
  present.current = scope.present;
  const [checking, setChecking] = useState(false);
  const [reachable, setReachable] = useState<DirectoryRow | null>(null);
  const latest = useRef(0);
  const scopeKey = `${scope.accountId}|${scope.userId}|${scope.pathname}`;

  useEffect(() => {
    latest.current += 1;
    setChecking(false);
    setReachable(null);
  }, [scopeKey]);

  const selectPerson = async (person: DirectoryRow) => {
    if (!scope.accountId || checking) return;
    const check = ++latest.current;
    setChecking(true);
    try {
      const rows = await loadOfficeDirectory(scope.accountId, {
        query: person.email ?? "",
        limit: CHECK_LIMIT,
        offset: 0,
      });
      if (check !== latest.current) return;
      const row = rows.find((candidate) => candidate.id === person.id);
      const fresh = row ? withPresence(row, present.current) : null;
      if (!fresh) toast.error(t("search.personUnavailable"));
      else if (!fresh.online) toast.info(t("users.videoCallOffline"));
      else setReachable(fresh);
    } catch {
      if (check === latest.current) toast.error(t("search.peopleError"));
    } finally {
      if (check === latest.current) setChecking(false);
    }
  };

  return { checking, reachable, selectPerson, closePerson: () => setReachable(null) };
}
