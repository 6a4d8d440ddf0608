import { describe, expect, it } from "vitest";
import { recordEdges, TOBBIN, type FlowContext, type FlowEnd, type FlowRecord, type TaskFacts } from "./flowEdges";

const ME = "u-me";
const task = (facts: Partial<TaskFacts> = {}): TaskFacts => ({
  id: "t1",
  projectId: "p1",
  ownerId: "u-owner",
  humans: ["u-ann", "u-bob"],
  agents: ["a-dev"],
  ...facts,
});
const context = (facts: Partial<TaskFacts> = {}, extra: Partial<FlowContext> = {}): FlowContext => ({
  userId: ME,
  tasks: new Map([["t1", task(facts)]]),
  chats: new Map(),
  projectMembers: new Map(),
  commentMentions: new Map(),
  columnRole: (key) => ({ review: "review", done: "done", doing: "run" })[key] ?? null,
  ...extra,
});
const p = (id: string): FlowEnd => ({ kind: "person", id });
const routes = (record: FlowRecord, ctx: FlowContext) =>
  recordEdges(record, ctx).map((edge) => `${edge.kind} ${edge.source.id}>${edge.target.id}`);
const activity = (event_type: string, actor: string | null, after: Record<string, unknown> | null = null) =>
  ({
    table: "task_activity_events",
    row: { id: "e1", task_id: "t1", actor_user_id: actor, event_type, after_data: after },
  }) as FlowRecord;

describe("task activity", () => {
  it.each([
    [
      "a new task goes from its creator to every assignee",
      activity("created", "u-ann"),
      {},
      ["task u-ann>u-bob", "task u-ann>a-dev"],
    ],
    [
      "an added assignee hears from who added them",
      activity("assignee_added", "u-ann", { user_id: "u-cat" }),
      {},
      ["task u-ann>u-cat"],
    ],
    [
      "a move into review asks the people to approve",
      activity("column_moved", "u-ann", { column_id: "review" }),
      {},
      ["approval a-dev>u-ann", "approval a-dev>u-bob"],
    ],
    [
      "a status of done tells the people it is complete",
      activity("status_changed", null, { status: "done" }),
      {},
      ["complete a-dev>u-ann", "complete a-dev>u-bob"],
    ],
    [
      "a person moving the task hands it to its agents",
      activity("column_moved", "u-ann", { column_id: "doing" }),
      {},
      ["task u-ann>a-dev"],
    ],
    [
      "a run with no actor comes from the agents",
      activity("executed", null),
      {},
      ["task a-dev>u-ann", "task a-dev>u-bob"],
    ],
    ["without agents only done counts", activity("column_moved", "u-ann", { column_id: "doing" }), { agents: [] }, []],
    [
      "without agents done goes to the other assignees",
      activity("column_moved", "u-ann", { column_id: "done" }),
      { agents: [] },
      ["complete u-ann>u-bob"],
    ],
    [
      "without anyone else done goes to the project",
      activity("column_moved", "u-ann", { column_id: "done" }),
      { agents: [], humans: ["u-ann"] },
      ["complete u-ann>p1"],
    ],
  ])("%s", (_name, record, facts, expected) => {
    expect(routes(record, context(facts))).toEqual(expected);
  });

  it("ignores a task the account's read did not return", () => {
    expect(routes(activity("created", "u-ann"), context({}, { tasks: new Map() }))).toEqual([]);
  });

  it("a new agent assignee hears from the first person assigned, else the owner", () => {
    const record = { table: "task_agent_assignees", row: { task_id: "t1", agent_id: "a-qa" } } as FlowRecord;
    expect(routes(record, context())).toEqual(["task u-ann>a-qa"]);
    expect(routes(record, context({ humans: [] }))).toEqual(["task u-owner>a-qa"]);
  });
});

describe("messages", () => {
  const comment = (row: Record<string, unknown>) =>
    ({ table: "task_comments", row: { id: "c1", task_id: "t1", ...row } }) as FlowRecord;

  it.each([
    [
      "to the people it mentions",
      { author_user_id: "u-ann" },
      ["u-bob", "u-cat"],
      ["message u-ann>u-bob", "message u-ann>u-cat"],
    ],
    ["a person's, else to the agents", { author_user_id: "u-ann" }, [], ["message u-ann>a-dev"]],
    [
      "an agent's, else to the people and the other agents",
      { author_agent_id: "a-dev" },
      [],
      ["message a-dev>u-ann", "message a-dev>u-bob"],
    ],
  ])("a task comment goes %s", (_name, row, mentions, expected) => {
    expect(routes(comment(row), context({}, { commentMentions: new Map([["c1", mentions]]) }))).toEqual(expected);
  });

  it("an assistant line of a chat without a task goes to the chat's creator", () => {
    const chats = new Map([["ch1", { id: "ch1", taskId: null, creatorId: "u-ann" }]]);
    const line = (metadata: unknown) =>
      ({ table: "ai_messages", row: { id: "m1", chat_id: "ch1", role: "assistant", metadata } }) as FlowRecord;
    expect(recordEdges(line({ agent_id: "a-dev" }), context({}, { chats }))[0]).toMatchObject({
      source: p("a-dev"),
      target: p("u-ann"),
    });
    expect(recordEdges(line(null), context({}, { chats }))[0].source).toEqual(TOBBIN);
    const elsewhere = { table: "ai_messages", row: { id: "m2", chat_id: "other", role: "assistant" } } as FlowRecord;
    expect(routes(elsewhere, context({}, { chats }))).toEqual([]);
  });

  it("a project message goes to those it mentions, else to every other member", () => {
    const members = new Map([["p1", ["u-ann", "u-bob", "u-cat"]]]);
    const message = (mention_user_ids: string[]) =>
      ({
        table: "project_messages",
        row: { id: "pm1", project_id: "p1", user_id: "u-ann", mention_user_ids },
      }) as FlowRecord;
    expect(routes(message([]), context({}, { projectMembers: members }))).toEqual([
      "message u-ann>u-bob",
      "message u-ann>u-cat",
    ]);
    expect(routes(message(["u-cat"]), context({}, { projectMembers: members }))).toEqual(["message u-ann>u-cat"]);
    expect(routes(message([]), context())).toEqual([]);
  });

  it.each([
    [
      "the persona's answer",
      { table: "office_brain_messages", row: { id: "b1", user_id: ME, role: "assistant" } },
      ["message tobbin>u-me"],
    ],
    [
      "the user's own line to the persona",
      { table: "office_brain_messages", row: { id: "b2", user_id: ME, role: "user" } },
      ["message u-me>tobbin"],
    ],
    [
      "someone else's persona chat",
      { table: "office_brain_messages", row: { id: "b3", user_id: "u-ann", role: "assistant" } },
      [],
    ],
    [
      "an open alert",
      { table: "office_brain_alerts", row: { user_id: ME, key: "k", created_at: "x" } },
      ["message tobbin>u-me"],
    ],
    ["a resolved alert", { table: "office_brain_alerts", row: { user_id: ME, key: "k", resolved_at: "x" } }, []],
    [
      "a notification for the user",
      { table: "notifications", row: { id: "n1", recipient_user_id: ME } },
      ["message tobbin>u-me"],
    ],
    ["a notification for someone else", { table: "notifications", row: { id: "n2", recipient_user_id: "u-ann" } }, []],
    [
      "a pending request",
      { table: "office_brain_requests", row: { id: "r1", user_id: "u-ann", recipient_id: ME } },
      ["request u-ann>u-me"],
    ],
    [
      "an answered request",
      { table: "office_brain_requests", row: { id: "r2", user_id: "u-ann", recipient_id: ME, resolved_at: "x" } },
      [],
    ],
  ])("%s", (_name, record, expected) => {
    expect(routes(record as FlowRecord, context())).toEqual(expected);
  });
});
