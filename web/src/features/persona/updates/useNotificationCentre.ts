// The notification centre of the signed-in user in the current account:
// the notifications and the persona's open alerts as updates, their unread
// count, and reading them.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import { useOfficeObservation } from "../observation/useOfficeObservation";
import {
  countUnreadNotifications,
  loadNotifications,
  markNotificationsRead,
  watchNotifications,
} from "./notificationsApi";
import { groupUpdates, unreadUpdateCount, type Alert, type Notification, type UpdateGroup } from "./updates";

const READ_FAILED = "Lettura non salvata.";

export type NotificationCentre = {
  /** The user's notifications, newest first. */
  notifications: Notification[];
  groups: UpdateGroup[];
  unread: number;
  loading: boolean;
  /** The first read has ended. */
  loaded: boolean;
  error: string | null;
  read(group: UpdateGroup): Promise<void>;
  readAll(): Promise<void>;
  reload(): void;
};

export function useNotificationCentre(): NotificationCentre {
  const { user, currentAccount } = useAuth();
  const scope = useMemo(
    () => (user && currentAccount ? { accountId: currentAccount.id, userId: user.id } : null),
    [user, currentAccount],
  );
  const [items, setItems] = useState<Notification[]>([]);
  const [serverUnread, setServerUnread] = useState(0);
  const [loading, setLoading] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);
  const observation = useOfficeObservation(scope);

  const reload = useCallback(() => {
    if (!scope) return;
    const mine = ++generation.current;
    setLoading(true);
    Promise.all([loadNotifications(scope), countUnreadNotifications(scope)])
      .then(([rows, count]) => {
        if (mine !== generation.current) return;
        setItems(rows);
        setServerUnread(count);
        setError(null);
        setLoaded(true);
      })
      .catch((failure: Error) => {
        if (mine === generation.current) setError(failure.message);
      })
      .finally(() => {
        if (mine === generation.current) setLoading(false);
      });
  }, [scope]);

  useEffect(() => {
    setItems([]);
    setServerUnread(0);
    setLoaded(false);
    if (!scope) return;
    reload();
    const stop = watchNotifications(scope, reload);
    const onVisible = () => {
      if (document.visibilityState === "visible") reload();
    };
    window.addEventListener("focus", reload);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      generation.current++;
      stop();
      window.removeEventListener("focus", reload);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [scope, reload]);

  const groups = useMemo(() => groupUpdates(items, observation.alerts), [items, observation.alerts]);

  const markRead = useCallback(
    async (ids: string[] | null) => {
      if (!scope) return;
      const now = new Date().toISOString();
      const before = items;
      const beforeCount = serverUnread;
      const marked = ids ? new Set(ids) : null;
      setItems((current) =>
        current.map((item) => (!item.read_at && (!marked || marked.has(item.id)) ? { ...item, read_at: now } : item)),
      );
      setServerUnread((count) => (marked ? Math.max(0, count - marked.size) : 0));
      try {
        await markNotificationsRead(scope, ids);
      } catch (failure) {
        setItems(before);
        setServerUnread(beforeCount);
        setError(failure instanceof Error ? failure.message : READ_FAILED);
        throw failure;
      } finally {
        reload();
      }
    },
    [scope, items, serverUnread, reload],
  );

  // Notifications and alerts are read together; the first failure is the one shown.
  const readWith = useCallback(
    async (notifications: Promise<void>, alerts: Alert[]) => {
      const results = await Promise.allSettled([
        notifications,
        ...alerts.filter((alert) => !alert.readAt).map((alert) => observation.acknowledge(alert.key)),
      ]);
      const failure = results.find((result) => result.status === "rejected");
      if (!failure) return;
      const reason: unknown = failure.reason;
      const message = reason instanceof Error && reason.message ? reason.message : READ_FAILED;
      setError(message);
      throw new Error(message);
    },
    [observation],
  );

  return {
    notifications: items,
    groups,
    unread: unreadUpdateCount(serverUnread, groups),
    loading,
    loaded,
    error,
    read: (group) =>
      readWith(markRead(group.notifications.filter((item) => !item.read_at).map((item) => item.id)), group.alerts),
    readAll: () => readWith(serverUnread === 0 ? Promise.resolve() : markRead(null), observation.alerts),
    reload,
  };
}

/** How many of the persona's updates the user has not read (the header's badge). */
export function usePersonaUnreadCount(): number {
  return useNotificationCentre().unread;
}
