import { translate } from "@/platform/i18n/translator";
import { emitToWindow, isDesktopApp } from "@/platform/shell/desktop";
import { safeAppPath } from "@/platform/navigation/safeAppPath";
import { toast } from "@/features/toasts";
import { DESKTOP_EVENTS } from "@/platform/shell/commandContract.generated";
import { postDesktopNotification } from "./api";

/** The window event that opens a notification's in-app path in the main window. */
export const NOTIFICATION_OPEN_EVENT = DESKTOP_EVENTS.desktopNotificationOpen;
export const UPDATES_PATH = "/tobbin/updates";
export const EVENT_ROOM_PREFIX = "/dashboard?eventRoom=";
export const CREATIVE_SESSION_PREFIX = "/dashboard?creativeSession=";

export type DesktopNotice = { title: string; body: string; href?: string | null };

/**
 * Posts a desktop notification inside the desktop application (its href only
 * when it is an in-app path); does nothing elsewhere. Rejects with the
 * command's error text.
 */
export async function notifyDesktop({ title, body, href }: DesktopNotice): Promise<void> {
  if (!isDesktopApp()) return;
  await postDesktopNotification({ title, body, href: safeAppPath(href) });
}

/**
 * Inside the desktop application: a toast with the title and the body (and
 * an "open" action when the href is an in-app path), then the same notice as
 * a desktop notification.
 */
export function toastNotification(notice: DesktopNotice): void {
  if (!isDesktopApp()) return;
  const href = safeAppPath(notice.href);
  toast(notice.title, {
    description: notice.body,
    action: href
      ? {
          label: translate("common.open"),
          onClick: () => {
            emitToWindow("main", NOTIFICATION_OPEN_EVENT, href).catch((failure: unknown) =>
              console.error("Apertura della notifica di Tobbin:", failure),
            );
          },
        }
      : undefined,
  });
  notifyDesktop(notice).catch((failure: unknown) => console.error("Tobbin desktop notification:", failure));
}

/** A row of the notification centre, as far as its link depends on it. */
export type NotificationLinkFields = {
  type: string;
  entity_type?: string | null;
  entity_id?: string | null;
  project_id?: string | null;
  project_message_id?: string | null;
  task_id?: string | null;
  comment_id?: string | null;
};

function projectChatPath(project: string, message: string | null | undefined): string {
  const base = `/projects/${encodeURIComponent(project)}/gantt?chat=1`;
  return message ? `${base}&message=${encodeURIComponent(message)}` : base;
}

/** The in-app path a notification leads to, or null when it leads nowhere. */
export function notificationHref(notification: NotificationLinkFields): string | null {
  const { type, entity_type: entityType, entity_id: entityId, project_id: project } = notification;
  if (entityType === "creative_session") {
    return entityId ? CREATIVE_SESSION_PREFIX + encodeURIComponent(entityId) : null;
  }
  if (entityType === "office_brain_message") return null;
  if (entityType === "calendar_event") return entityId ? EVENT_ROOM_PREFIX + encodeURIComponent(entityId) : null;
  if (!project) return null;
  const task = notification.task_id;
  const comment = notification.comment_id;
  const projectPath = `/projects/${encodeURIComponent(project)}`;
  if (type === "chat") return projectChatPath(project, notification.project_message_id ?? entityId);
  if (type === "mention" && entityType === "project_message" && notification.project_message_id) {
    return projectChatPath(project, notification.project_message_id);
  }
  if ((type === "mention" || type === "comment") && task && comment) {
    return `${projectPath}?task=${encodeURIComponent(task)}&comment=${encodeURIComponent(comment)}`;
  }
  if (task) return `${projectPath}?task=${encodeURIComponent(task)}`;
  return projectPath;
}
