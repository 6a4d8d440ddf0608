// The user's unread mentions in the account: the notifications of a mention,
// newest first, each with the text it points at (null once that is gone).
import { backendClient, rowsOrThrow } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";

export const MENTION_TYPES = ["mention", "project_mention", "task_mention"] as const;

export type Mention = {
  id: string;
  title: string | null;
  body: string | null;
  /** The message or comment the mention is in, null when it was deleted. */
  content: string | null;
  projectId: string | null;
};

type Scope = { accountId: string; userId: string };
type Row = {
  id: string;
  title: string | null;
  body: string | null;
  project_id: string | null;
  project_message_id: string | null;
  comment_id: string | null;
};

const contentsOf = async (table: "project_messages" | "task_comments", ids: string[]) => {
  if (!ids.length) return new Map<string, string>();
  let query = backendClient.from(table).select("id,content").in("id", ids);
  if (table === "task_comments") query = query.is("deleted_at", null);
  const rows = rowsOrThrow<{ id: string; content: string }>(await query);
  return new Map(rows.map((row) => [row.id, row.content]));
};

export async function loadUnreadMentions({ accountId, userId }: Scope): Promise<Mention[]> {
  const rows = rowsOrThrow<Row>(
    await backendClient
      .from("notifications")
      .select("id,title,body,project_id,project_message_id,comment_id")
      .eq("account_id", accountId)
      .eq("recipient_user_id", userId)
      .in("type", [...MENTION_TYPES])
      .is("read_at", null)
      .is("dismissed_at", null)
      .order("created_at", { ascending: false })
      .limit(50),
  );
  const ids = (key: "project_message_id" | "comment_id") => rows.flatMap((row) => (row[key] ? [row[key]!] : []));
  const [messages, comments] = await Promise.all([
    contentsOf("project_messages", ids("project_message_id")),
    contentsOf("task_comments", ids("comment_id")),
  ]);
  return rows.map((row) => ({
    id: row.id,
    title: row.title,
    body: row.body,
    content: row.project_message_id
      ? (messages.get(row.project_message_id) ?? null)
      : row.comment_id
        ? (comments.get(row.comment_id) ?? null)
        : row.body,
    projectId: row.project_id,
  }));
}

export async function markMentionsRead({ accountId, userId }: Scope, ids: string[]): Promise<void> {
  if (!ids.length) return;
  rowsOrThrow(
    await backendClient
      .from("notifications")
      .update({ read_at: new Date().toISOString() })
      .eq("account_id", accountId)
      .eq("recipient_user_id", userId)
      .in("id", ids)
      .select("id"),
  );
}

/** Calls `changed` on every change of the user's notifications in the account; answers the unsubscribe. */
export function watchMentions({ accountId, userId }: Scope, changed: () => void): () => void {
  const channel = subscribeCatchingUp(
    createUniqueChannel(`office-mentions:${accountId}:${userId}`, backendClient).on(
      "postgres_changes",
      { event: "*", schema: "public", table: "notifications", filter: `account_id=eq.${accountId}` },
      changed,
    ),
    changed,
  );
  return () => void backendClient.removeChannel(channel);
}
