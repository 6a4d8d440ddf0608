// What moved between whom: each new record of the nine watched tables becomes
// the edges of the cards that fly across the floor, given what the batch read
// about its task, chat or project.

export type FlowKind = "task" | "message" | "request" | "approval" | "complete";
export type FlowEnd = { kind: "person" | "tobbin" | "project"; id: string };
export type FlowEdge = { subject: string; kind: FlowKind; source: FlowEnd; target: FlowEnd };

export const TOBBIN: FlowEnd = { kind: "tobbin", id: "tobbin" };

type Row = Record<string, unknown>;

/** A new row of one of the watched tables. */
export type FlowRecord =
  | { table: "task_activity_events"; row: Row }
  | { table: "task_agent_assignees"; row: Row }
  | { table: "task_comments"; row: Row }
  | { table: "ai_messages"; row: Row }
  | { table: "project_messages"; row: Row }
  | { table: "office_brain_messages"; row: Row }
  | { table: "office_brain_requests"; row: Row }
  | { table: "office_brain_alerts"; row: Row }
  | { table: "notifications"; row: Row };

export type FlowTable = FlowRecord["table"];

export type TaskFacts = { id: string; projectId: string; ownerId: string | null; humans: string[]; agents: string[] };
export type ChatFacts = { id: string; taskId: string | null; creatorId: string | null };

/** What the batch read, all of it within the account. */
export type FlowContext = {
  userId: string;
  tasks: ReadonlyMap<string, TaskFacts>;
  chats: ReadonlyMap<string, ChatFacts>;
  /** The members of each project of the account that a record names. */
  projectMembers: ReadonlyMap<string, string[]>;
  commentMentions: ReadonlyMap<string, string[]>;
  /** The agent role ("review", "done", ...) of a board column of the account. */
  columnRole: (columnKey: string) => string | null;
};

const text = (value: unknown): string | null => (typeof value === "string" && value ? value : null);
const person = (id: string): FlowEnd => ({ kind: "person", id });
const field = (value: unknown, key: string): unknown =>
  value && typeof value === "object" ? (value as Row)[key] : undefined;
const ids = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === "string") : [];

/** The record's own id: the row's id, or its key where the table has none. */
export function recordId({ table, row }: FlowRecord): string | null {
  if (table === "task_agent_assignees") {
    const task = text(row.task_id);
    const agent = text(row.agent_id);
    return task && agent ? `${table}:${task}:${agent}` : null;
  }
  if (table === "office_brain_alerts") {
    const key = text(row.key);
    return key ? `${table}:${text(row.user_id)}:${key}:${text(row.created_at)}` : null;
  }
  const id = text(row.id);
  return id ? `${table}:${id}` : null;
}

/** The task a record waits for before its edges can be made (null: needs none). */
export function recordTaskId(record: FlowRecord): string | null {
  switch (record.table) {
    case "task_activity_events":
    case "task_agent_assignees":
    case "task_comments":
      return text(record.row.task_id);
    default:
      return null;
  }
}

const edges = (subject: string, kind: FlowKind, sources: FlowEnd[], targets: FlowEnd[]): FlowEdge[] =>
  sources.flatMap((source) =>
    targets
      .filter((target) => target.kind !== source.kind || target.id !== source.id)
      .map((target) => ({ subject, kind, source, target })),
  );

function activityEdges(row: Row, task: TaskFacts, context: FlowContext): FlowEdge[] {
  const subject = task.id;
  const actor = text(row.actor_user_id);
  const agents = task.agents.map(person);
  const humans = task.humans.map(person);
  const from = actor ? [person(actor)] : [];
  switch (row.event_type) {
    case "created":
      return edges(subject, "task", from, [...humans, ...agents]);
    case "assignee_added": {
      const added = text(field(row.after_data, "user_id"));
      return added ? edges(subject, "task", from, [person(added)]) : [];
    }
    case "executed":
    case "column_moved":
    case "status_changed": {
      const column = text(field(row.after_data, "column_id")) ?? text(field(row.after_data, "status"));
      const role = column ? context.columnRole(column) : null;
      if (agents.length > 0) {
        if (role === "review") return edges(subject, "approval", agents, humans);
        if (role === "done") return edges(subject, "complete", agents, humans);
        if (!actor || task.agents.includes(actor)) return edges(subject, "task", agents, humans);
        return edges(subject, "task", from, agents);
      }
      if (role !== "done") return [];
      const others = humans.filter((end) => end.id !== actor);
      return edges(
        subject,
        "complete",
        from.length ? from : [TOBBIN],
        others.length ? others : [{ kind: "project", id: task.projectId }],
      );
    }
    default:
      return [];
  }
}

/** A comment or a task chat line: to the people it mentions, else to whoever works on the task. */
function taskTalkEdges(subject: string, author: FlowEnd, byAgent: boolean, mentions: string[], task: TaskFacts) {
  if (mentions.length) return edges(subject, "message", [author], mentions.map(person));
  const agents = task.agents.map(person);
  return edges(subject, "message", [author], byAgent ? [...task.humans.map(person), ...agents] : agents);
}

/** The edges of one record, or none when it is not for this account's floor. */
export function recordEdges(record: FlowRecord, context: FlowContext): FlowEdge[] {
  const { row } = record;
  const subject = text(row.id) ?? recordId(record) ?? "";
  const taskId = recordTaskId(record);
  const task = taskId ? context.tasks.get(taskId) : undefined;
  if (taskId && !task) return [];
  switch (record.table) {
    case "task_activity_events":
      return activityEdges(row, task!, context);
    case "task_agent_assignees": {
      const agent = text(row.agent_id);
      const from = task!.humans[0] ?? task!.ownerId;
      return agent && from ? edges(task!.id, "task", [person(from)], [person(agent)]) : [];
    }
    case "task_comments": {
      const agent = text(row.author_agent_id);
      const author = agent ?? text(row.author_user_id);
      if (!author) return [];
      return taskTalkEdges(subject, person(author), agent !== null, context.commentMentions.get(subject) ?? [], task!);
    }
    case "ai_messages": {
      const chat = context.chats.get(text(row.chat_id) ?? "");
      if (!chat) return [];
      const agent = text(field(row.metadata, "agent_id"));
      const assistant = row.role === "assistant";
      if (row.role !== "user" && !assistant) return [];
      const chatTask = chat.taskId ? context.tasks.get(chat.taskId) : undefined;
      if (chatTask) {
        const writer = text(row.created_by);
        const author = assistant ? (agent ? person(agent) : TOBBIN) : writer ? person(writer) : null;
        return author ? taskTalkEdges(subject, author, assistant, [], chatTask) : [];
      }
      if (chat.taskId || !assistant || !chat.creatorId) return [];
      return edges(subject, "message", [agent ? person(agent) : TOBBIN], [person(chat.creatorId)]);
    }
    case "project_messages": {
      const author = text(row.user_id);
      const members = context.projectMembers.get(text(row.project_id) ?? "");
      if (!author || !members) return [];
      const mentions = ids(row.mention_user_ids);
      return edges(subject, "message", [person(author)], (mentions.length ? mentions : members).map(person));
    }
    case "office_brain_messages": {
      const owner = text(row.user_id);
      if (owner !== context.userId) return [];
      if (row.role === "assistant") return edges(subject, "message", [TOBBIN], [person(owner)]);
      return row.role === "user" ? edges(subject, "message", [person(owner)], [TOBBIN]) : [];
    }
    case "office_brain_alerts": {
      const owner = text(row.user_id);
      if (owner !== context.userId || row.resolved_at) return [];
      return edges(subject, "message", [TOBBIN], [person(owner)]);
    }
    case "notifications": {
      // Notifications name no actor: they come from the persona.
      const recipient = text(row.recipient_user_id);
      if (recipient !== context.userId || row.dismissed_at) return [];
      return edges(subject, "message", [TOBBIN], [person(recipient)]);
    }
    case "office_brain_requests": {
      const sender = text(row.user_id);
      const recipient = text(row.recipient_id);
      if (!sender || !recipient || row.resolved_at) return [];
      return edges(subject, "request", [person(sender)], [person(recipient)]);
    }
  }
}
