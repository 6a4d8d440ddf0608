// Which updates the persona raises as a speech bubble: an urgent one at
// once, otherwise the newest unread update as a summary shortly after. Each
// group and each urgent alert is considered once.
import { notificationHref } from "@/features/notifications";
import { isUrgentAlert, type UpdateGroup } from "./updates";

export const SUMMARY_DELAY_MS = 800;
const RECENT_MS = 60_000;

export type ToastPass = {
  /** Group ids and urgent alert keys already considered. */
  seen: Set<string>;
  mountedAt: number;
  firstPass: boolean;
};

export type ToastContext = {
  now: number;
  attentive: boolean;
  panelOpen: boolean;
  /** The path and query the window shows now. */
  location: { pathname: string; search: string };
};

export type ToastDecision = { urgent: UpdateGroup | null; summary: boolean };

const isInvitationOrEvent = (group: UpdateGroup, now: number) =>
  group.notifications.some(
    (item) =>
      (item.type === "office_invite" || item.entity_type === "calendar_event") &&
      now - Date.parse(item.created_at) <= RECENT_MS,
  );

/** Whether the window already shows the page the update leads to (same path, every query parameter equal). */
function alreadyShown(group: UpdateGroup, location: ToastContext["location"]): boolean {
  const first = group.notifications[0];
  if (!first || first.entity_type === "calendar_event") return false;
  const href = notificationHref(first);
  if (!href) return false;
  const target = new URL(href, "http://app.invalid");
  if (target.pathname !== location.pathname) return false;
  const here = new URLSearchParams(location.search);
  return [...target.searchParams].every(([name, value]) => here.get(name) === value);
}

export function decideUpdateToasts(groups: UpdateGroup[], pass: ToastPass, context: ToastContext): ToastDecision {
  const candidates: UpdateGroup[] = [];
  for (const group of groups) {
    const urgentAlerts = group.alerts.filter((alert) => isUrgentAlert(alert) && !alert.readAt);
    const newGroup = !pass.seen.has(group.id);
    const newUrgent = urgentAlerts.some((alert) => !pass.seen.has(`alert:${alert.key}`));
    pass.seen.add(group.id);
    for (const alert of urgentAlerts) pass.seen.add(`alert:${alert.key}`);
    if (!group.unread || !(newGroup || newUrgent)) continue;
    if (pass.firstPass && Date.parse(group.createdAt) < pass.mountedAt && !isInvitationOrEvent(group, context.now))
      continue;
    candidates.push(group);
  }
  const firstPass = pass.firstPass;
  pass.firstPass = false;
  const kept =
    context.attentive && context.panelOpen
      ? []
      : candidates.filter((group) => !(context.attentive && alreadyShown(group, context.location)));
  const urgent = context.attentive ? (kept.find((group) => group.urgent) ?? null) : null;
  const anyUnread = groups.some((group) => group.unread);
  const summary = !urgent && (kept.length > 0 || firstPass) && context.attentive && anyUnread && !context.panelOpen;
  return { urgent, summary };
}
