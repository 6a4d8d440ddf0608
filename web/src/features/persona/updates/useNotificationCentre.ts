// The notification centre of the signed-in user in the current account:
// the updates, their unread count, and reading them.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import {
  countUnreadNotifications,
  loadNotifications,
  markNotificationsRead,
  watchNotifications,
} from "./notificationsApi";
import { groupUpdates, unreadUpdateCount, type Notification, type UpdateGroup } from "./updates";

export type NotificationCentre = {
  /** The user's notifications, newest first. */
  notifications: Notification[];
  groups: UpdateGroup[];
  unread: number;
  loading: boolean;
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
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);

  const reload = useCallback(() => {
    if (!scope) return;
    const mine = ++generation.current;
    setLoading(true);
    Promise.all([loadNotifications(scope), countUnreadNotifications(scope)])
      .then(([loaded, count]) => {
        if (mine !== generation.current) return;
        setItems(loaded);
        setServerUnread(count);
        setError(null);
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

  const groups = useMemo(() => groupUpdates(items, []), [items]);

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
        setError(failure instanceof Error ? failure.message : "Lettura non salvata.");
        throw failure;
      } finally {
        reload();
      }
    },
    [scope, items, serverUnread, reload],
  );

  return {
    notifications: items,
    groups,
    unread: unreadUpdateCount(serverUnread, groups),
    loading,
    error,
    read: (group) => markRead(group.notifications.filter((item) => !item.read_at).map((item) => item.id)),
    readAll: () => (serverUnread === 0 ? Promise.resolve() : markRead(null)),
    reload,
  };
}

/** How many of the persona's updates the user has not read (the header's badge). */
export function usePersonaUnreadCount(): number {
  return useNotificationCentre().unread;
}
