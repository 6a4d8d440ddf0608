// The backend side of the work flow: one channel hearing the inserts of the
// nine watched tables, and the reads that give a batch of records their task,
// chat and project, every one of them restricted to the account.
import { backendClient, rowsOrThrow } from "@/platform/backend";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import {
  recordTaskId,
  type ChatFacts,
  type FlowContext,
  type FlowRecord,
  type FlowTable,
  type TaskFacts,
} from "./flowEdges";

/** The watched tables; those with an account column are filtered to the account by the channel itself. */
const TABLES: ReadonlyArray<[FlowTable, boolean]> = [
  ["task_activity_events", true],
  ["task_agent_assignees", false],
  ["task_comments", true],
  ["ai_messages", false],
  ["project_messages", false],
  ["office_brain_messages", true],
  ["office_brain_requests", true],
  ["office_brain_alerts", true],
  ["notifications", true],
];

/** Hears every new record the user may see; the returned function stops. */
export function watchWorkFlow(accountId: string, onRecord: (record: FlowRecord) => void): () => void {
  let channel = createUniqueChannel(`office-work-flow:${accountId}`, backendClient);
  for (const [table, scoped] of TABLES) {
    channel = channel.on(
      "postgres_changes",
      { event: "INSERT", schema: "public", table, ...(scoped ? { filter: `account_id=eq.${accountId}` } : {}) },
      (change) => onRecord({ table, row: change.new as Record<string, unknown> } as FlowRecord),
    );
  }
  channel.subscribe();
  return () => void backendClient.removeChannel(channel);
}

type TaskRow = { id: string; project_id: string; user_id: string | null };
type ChatRow = { id: string; task_id: string | null; created_by: string | null };

const unique = (values: Iterable<string | null | undefined>) => [
  ...new Set([...values].filter((value): value is string => typeof value === "string" && value.length > 0)),
];
const field = (record: FlowRecord, key: string) => {
  const value = record.row[key];
  return typeof value === "string" ? value : null;
};

async function readChats(accountId: string, chatIds: string[]): Promise<Map<string, ChatFacts>> {
  if (!chatIds.length) return new Map();
  const rows = rowsOrThrow<ChatRow>(
    await backendClient.from("ai_chats").select("id,task_id,created_by").eq("account_id", accountId).in("id", chatIds),
  );
  return new Map(rows.map((row) => [row.id, { id: row.id, taskId: row.task_id, creatorId: row.created_by }]));
}

async function readTasks(accountId: string, taskIds: string[]): Promise<Map<string, TaskFacts>> {
  if (!taskIds.length) return new Map();
  const [tasks, humans, agents] = await Promise.all([
    backendClient.from("tasks").select("id,project_id,user_id").eq("account_id", accountId).in("id", taskIds),
    backendClient.from("task_assignees").select("task_id,user_id").in("task_id", taskIds).order("created_at"),
    backendClient.from("task_agent_assignees").select("task_id,agent_id").in("task_id", taskIds).order("created_at"),
  ]);
  const humanRows = rowsOrThrow<{ task_id: string; user_id: string }>(humans);
  const agentRows = rowsOrThrow<{ task_id: string; agent_id: string }>(agents);
  return new Map(
    rowsOrThrow<TaskRow>(tasks).map((task) => [
      task.id,
      {
        id: task.id,
        projectId: task.project_id,
        ownerId: task.user_id,
        humans: humanRows.filter((row) => row.task_id === task.id).map((row) => row.user_id),
        agents: agentRows.filter((row) => row.task_id === task.id).map((row) => row.agent_id),
      },
    ]),
  );
}

async function readProjectMembers(accountId: string, projectIds: string[]): Promise<Map<string, string[]>> {
  if (!projectIds.length) return new Map();
  const projects = rowsOrThrow<{ id: string }>(
    await backendClient.from("projects").select("id").eq("account_id", accountId).in("id", projectIds),
  );
  const own = projects.map((project) => project.id);
  if (!own.length) return new Map();
  const members = rowsOrThrow<{ project_id: string; user_id: string }>(
    await backendClient.from("project_members").select("project_id,user_id").in("project_id", own),
  );
  return new Map(own.map((id) => [id, members.filter((row) => row.project_id === id).map((row) => row.user_id)]));
}

async function readMentions(commentIds: string[]): Promise<Map<string, string[]>> {
  if (!commentIds.length) return new Map();
  const rows = rowsOrThrow<{ comment_id: string; user_id: string }>(
    await backendClient.from("task_comment_mentions").select("comment_id,user_id").in("comment_id", commentIds),
  );
  const byComment = new Map<string, string[]>();
  for (const row of rows) byComment.set(row.comment_id, [...(byComment.get(row.comment_id) ?? []), row.user_id]);
  return byComment;
}

async function readColumnRoles(accountId: string): Promise<Map<string, string>> {
  const rows = rowsOrThrow<{ key: string; agent_role: string | null }>(
    await backendClient.from("account_columns").select("key,agent_role").eq("account_id", accountId),
  );
  return new Map(rows.flatMap((row) => (row.agent_role ? [[row.key, row.agent_role] as const] : [])));
}

/** Everything a batch of records needs to become edges, read within the account. */
export async function readFlowContext(
  accountId: string,
  userId: string,
  records: readonly FlowRecord[],
): Promise<FlowContext> {
  const of = (table: FlowTable) => records.filter((record) => record.table === table);
  const chats = await readChats(accountId, unique(of("ai_messages").map((record) => field(record, "chat_id"))));
  const taskIds = unique([...records.map(recordTaskId), ...[...chats.values()].map((chat) => chat.taskId)]);
  const moves = of("task_activity_events").length > 0;
  const [tasks, projectMembers, commentMentions, roles] = await Promise.all([
    readTasks(accountId, taskIds),
    readProjectMembers(accountId, unique(of("project_messages").map((record) => field(record, "project_id")))),
    readMentions(unique(of("task_comments").map((record) => field(record, "id")))),
    moves ? readColumnRoles(accountId) : Promise.resolve(new Map<string, string>()),
  ]);
  return { userId, tasks, chats, projectMembers, commentMentions, columnRole: (key) => roles.get(key) ?? null };
}
