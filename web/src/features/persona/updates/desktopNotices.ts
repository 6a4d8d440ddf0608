// Which of the user's notifications become desktop notifications: each is
// considered once; an unread one made since this window started is posted,
// and on the first look also an office invitation or a calendar event of
// the last minute, which the user would otherwise miss.
import { UPDATES_PATH } from "@/features/notifications";
import type { Notification } from "./updates";

export const RECENT_MS = 60_000;

export type NoticeState = { seen: Set<string>; mountedAt: number; firstPass: boolean };
export type UpdateNotice = { title: string; body: string; href: string };

function isRecentInvitation(notification: Notification, now: number): boolean {
  const invitation = notification.type === "office_invite" || notification.entity_type === "calendar_event";
  return invitation && now - Date.parse(notification.created_at) <= RECENT_MS;
}

/** The notices to post now; marks every notification as considered. */
export function takeDesktopNotices(notifications: Notification[], state: NoticeState, now: number): UpdateNotice[] {
  const notices: UpdateNotice[] = [];
  for (const notification of notifications) {
    const key = `notification:${notification.id}`;
    if (state.seen.has(key)) continue;
    state.seen.add(key);
    if (notification.read_at || notification.dismissed_at) continue;
    const fresh = Date.parse(notification.created_at) >= state.mountedAt;
    if (!fresh && !(state.firstPass && isRecentInvitation(notification, now))) continue;
    notices.push({
      title: `Tobbin · ${notification.title ?? ""}`.trim(),
      body: notification.body ?? "",
      href: UPDATES_PATH,
    });
  }
  state.firstPass = false;
  return notices;
}
