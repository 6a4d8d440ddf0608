// The persona's updates: the user's notifications and the persona's own
// alerts gathered into groups, each counted once as unread.
import { notificationHref } from "@/features/notifications";

export type Notification = {
  id: string;
  type: string;
  entity_type: string | null;
  entity_id: string | null;
  project_id: string | null;
  task_id: string | null;
  comment_id?: string | null;
  project_message_id?: string | null;
  title: string | null;
  body: string | null;
  read_at: string | null;
  dismissed_at: string | null;
  created_at: string;
};

export type Alert = {
  key: string;
  taskId: string | null;
  projectId: string | null;
  title: string;
  body: string;
  readAt: string | null;
  createdAt: string;
};

export type UpdateGroup = {
  id: string;
  title: string;
  body: string;
  projectId: string | null;
  taskId: string | null;
  createdAt: string;
  unread: boolean;
  needsAction: boolean;
  urgent: boolean;
  notifications: Notification[];
  alerts: Alert[];
};

const URGENT_TYPES = new Set(["mention", "office_invite"]);
const URGENT_ENTITIES = new Set(["calendar_event", "office_brain_message"]);
const TASK_ALERT_KINDS = new Set(["deadline", "overdue", "blocked", "error"]);

export const alertKind = (key: string) => key.split(":", 1)[0];
export const isUrgentAlert = (alert: Pick<Alert, "key">) => /^(blocked|error|waiting):/.test(alert.key);

/** Newest first, then by id (descending), the order of the notification list. */
export function newestFirst<T extends { createdAt: string; id: string }>(a: T, b: T): number {
  if (a.createdAt !== b.createdAt) return a.createdAt < b.createdAt ? 1 : -1;
  return a.id < b.id ? 1 : a.id > b.id ? -1 : 0;
}

const later = (a: string, b: string) => (a > b ? a : b);

export function groupUpdates(notifications: Notification[], alerts: Alert[]): UpdateGroup[] {
  const groups = new Map<string, UpdateGroup>();
  const ordered = notifications
    .filter((item) => !item.dismissed_at)
    .sort((a, b) => newestFirst({ createdAt: a.created_at, id: a.id }, { createdAt: b.created_at, id: b.id }));
  for (const item of ordered) {
    const attention = (item.type === "due_soon" || item.type === "overdue") && item.task_id;
    const key = attention ? `attention:${item.task_id}` : `notification:${item.id}`;
    const known = groups.get(key);
    if (known) {
      known.notifications.push(item);
      known.createdAt = later(known.createdAt, item.created_at);
      known.unread ||= !item.read_at;
      continue;
    }
    groups.set(key, {
      id: key,
      title: item.title ?? "",
      body: item.body ?? "",
      projectId: item.project_id,
      taskId: item.task_id,
      createdAt: item.created_at,
      unread: !item.read_at,
      needsAction: false,
      urgent: URGENT_TYPES.has(item.type) || URGENT_ENTITIES.has(item.entity_type ?? ""),
      notifications: [item],
      alerts: [],
    });
  }
  for (const alert of alerts) {
    const key =
      alert.taskId && TASK_ALERT_KINDS.has(alertKind(alert.key)) ? `attention:${alert.taskId}` : `alert:${alert.key}`;
    const urgent = isUrgentAlert(alert);
    const known = groups.get(key);
    if (known) {
      if (known.alerts.length === 0 || (urgent && !known.alerts.some(isUrgentAlert))) {
        known.title = alert.title;
        known.body = alert.body;
      }
      known.alerts.push(alert);
      known.createdAt = later(known.createdAt, alert.createdAt);
      known.unread ||= !alert.readAt;
      known.needsAction = true;
      known.urgent ||= urgent;
      continue;
    }
    groups.set(key, {
      id: key,
      title: alert.title,
      body: alert.body,
      projectId: alert.projectId,
      taskId: alert.taskId,
      createdAt: alert.createdAt,
      unread: !alert.readAt,
      needsAction: true,
      urgent,
      notifications: [],
      alerts: [alert],
    });
  }
  return [...groups.values()].sort(newestFirst);
}

/**
 * How many updates are unread: the server's count of unread notifications,
 * with each group's unread notifications counted as one group.
 */
export function unreadUpdateCount(serverUnread: number, groups: UpdateGroup[]): number {
  let count = serverUnread;
  for (const group of groups) {
    count += (group.unread ? 1 : 0) - group.notifications.filter((item) => !item.read_at).length;
  }
  return Math.max(0, count);
}

export function unreadCountText(count: number): string {
  return count === 1 ? "Hai un aggiornamento da leggere." : `Hai ${count} aggiornamenti da leggere.`;
}

/**
 * Where "Apri" takes an update: the page of its newest notification, else its
 * task's or project's page; null when it leads nowhere.
 */
export function updateRoute(group: UpdateGroup): string | null {
  const first = group.notifications[0];
  const linked = first ? notificationHref(first) : null;
  if (linked) return linked;
  if (!group.projectId) return null;
  const project = `/projects/${encodeURIComponent(group.projectId)}`;
  return group.taskId ? `${project}?task=${encodeURIComponent(group.taskId)}` : project;
}
