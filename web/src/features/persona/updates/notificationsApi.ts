// The user's notifications in the hosted backend (row-level security keeps
// them to their recipient).
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import type { Notification } from "./updates";

const FIELDS =
  "id,type,entity_type,entity_id,project_id,task_id,comment_id,project_message_id,title,body,read_at,dismissed_at,created_at";
export const PAGE_SIZE = 25;
export const NOTIFICATIONS_ERROR = "Errore notifiche";

function failed(error: { message?: string } | null): never {
  throw new Error(error?.message || NOTIFICATIONS_ERROR);
}

type Scope = { accountId: string; userId: string };

/** The newest page of the notifications not dismissed, and every deadline notice beside it. */
export async function loadNotifications({ accountId, userId }: Scope): Promise<Notification[]> {
  const mine = () =>
    backendClient
      .from("notifications")
      .select(FIELDS)
      .eq("account_id", accountId)
      .eq("recipient_user_id", userId)
      .is("dismissed_at", null);
  const [page, deadlines] = await Promise.all([
    mine().order("created_at", { ascending: false }).order("id", { ascending: false }).limit(PAGE_SIZE),
    mine().in("type", ["due_soon", "overdue"]).order("created_at", { ascending: false }),
  ]);
  if (page.error) failed(page.error);
  if (deadlines.error) failed(deadlines.error);
  const byId = new Map<string, Notification>();
  for (const item of [...(page.data ?? []), ...(deadlines.data ?? [])] as Notification[]) byId.set(item.id, item);
  return [...byId.values()];
}

export async function countUnreadNotifications({ accountId, userId }: Scope): Promise<number> {
  const { count, error } = await backendClient
    .from("notifications")
    .select("id", { count: "exact", head: true })
    .eq("account_id", accountId)
    .eq("recipient_user_id", userId)
    .is("read_at", null)
    .is("dismissed_at", null);
  if (error) failed(error);
  return count ?? 0;
}

/** Marks notifications read: the listed ones, or every unread one of the user when `ids` is null. */
export async function markNotificationsRead({ accountId, userId }: Scope, ids: string[] | null): Promise<void> {
  let update = backendClient
    .from("notifications")
    .update({ read_at: new Date().toISOString() })
    .eq("account_id", accountId)
    .eq("recipient_user_id", userId)
    .is("read_at", null)
    .is("dismissed_at", null);
  if (ids) update = update.in("id", ids);
  const { error } = await update;
  if (error) throw new Error(error.message || "Lettura non salvata.");
}

/**
 * Calls `changed` on every change of the user's notifications in the account,
 * and whenever changes may have been missed; answers the unsubscribe.
 */
export function watchNotifications({ accountId, userId }: Scope, changed: () => void): () => void {
  const channel = subscribeCatchingUp(
    createUniqueChannel(`notifications:${accountId}:${userId}`, backendClient).on(
      "postgres_changes",
      { event: "*", schema: "public", table: "notifications", filter: `account_id=eq.${accountId}` },
      changed,
    ),
    changed,
  );
  return () => void backendClient.removeChannel(channel);
}
