import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FlowContext, FlowEdge, FlowRecord } from "./flowEdges";
import { createFlowFeed } from "./flowFeed";
import { createFlowQueue, FLOW_LIMITS, type Flight } from "./flowQueue";

const edge = (subject: string, target = "u-bob", source = "u-ann"): FlowEdge => ({
  subject,
  kind: "task",
  source: { kind: "person", id: source },
  target: { kind: "person", id: target },
});

function setup() {
  let flights: readonly Flight[] = [];
  const queue = createFlowQueue((next) => (flights = next));
  return { queue, flights: () => flights };
}

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe("the flight queue", () => {
  it("merges waiting cards of one route into one with a count, taking off 220 ms after the last change", () => {
    const { queue, flights } = setup();
    queue.add(Array.from({ length: 12 }, (_, index) => edge(`t${index}`, "a-dev")));
    vi.advanceTimersByTime(FLOW_LIMITS.takeOffMs - 1);
    expect(flights()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(flights()).toMatchObject([{ count: 12, target: { id: "a-dev" } }]);
  });

  it("drops the same edge within 2.5 s and takes it again after", () => {
    const { queue, flights } = setup();
    queue.add([edge("t1")]);
    vi.advanceTimersByTime(1000);
    queue.add([edge("t1")]);
    vi.advanceTimersByTime(FLOW_LIMITS.takeOffMs);
    expect(flights()).toMatchObject([{ count: 1 }]);
    queue.landed(flights()[0].id);
    vi.advanceTimersByTime(FLOW_LIMITS.repeatMs);
    queue.add([edge("t1")]);
    vi.advanceTimersByTime(FLOW_LIMITS.takeOffMs);
    expect(flights()).toHaveLength(1);
  });

  it("flies at most five at once and lets the next take off when one lands", () => {
    const { queue, flights } = setup();
    queue.add(Array.from({ length: 7 }, (_, index) => edge("t", `u-${index}`)));
    vi.advanceTimersByTime(FLOW_LIMITS.takeOffMs);
    expect(flights()).toHaveLength(5);
    expect(queue.waitingCount()).toBe(2);
    queue.landed(flights()[0].id);
    vi.advanceTimersByTime(FLOW_LIMITS.takeOffMs);
    expect(flights().map((flight) => flight.target.id)).toEqual(["u-1", "u-2", "u-3", "u-4", "u-5"]);
  });

  it("keeps at most 40 waiting, forgets them after 5 s of quiet, and clears on hiding", () => {
    const { queue, flights } = setup();
    queue.add(Array.from({ length: 60 }, (_, index) => edge("t", `u-${index}`)));
    vi.advanceTimersByTime(FLOW_LIMITS.takeOffMs);
    expect(queue.waitingCount()).toBe(FLOW_LIMITS.waiting - 5);
    vi.advanceTimersByTime(FLOW_LIMITS.forgetMs);
    expect(queue.waitingCount()).toBe(0);
    queue.clear();
    expect(flights()).toEqual([]);
  });
});

describe("the feed", () => {
  const none: FlowContext = {
    userId: "u-me",
    tasks: new Map([["t1", { id: "t1", projectId: "p1", ownerId: null, humans: ["u-ann"], agents: ["a-dev"] }]]),
    chats: new Map(),
    projectMembers: new Map(),
    commentMentions: new Map([["c1", ["u-bob", "u-cat"]]]),
    columnRole: () => null,
  };
  const comment: FlowRecord = { table: "task_comments", row: { id: "c1", task_id: "t1", author_user_id: "u-ann" } };

  it("reads a batch once after 180 ms; a record heard twice flies once", async () => {
    const { queue, flights } = setup();
    const read = vi.fn(async (_records: readonly FlowRecord[]) => none);
    const feed = createFlowFeed("u-me", queue, read);
    feed.push(comment);
    feed.push({ table: "task_agent_assignees", row: { task_id: "t1", agent_id: "a-qa" } });
    feed.push(comment);
    await vi.advanceTimersByTimeAsync(180 + FLOW_LIMITS.takeOffMs);
    expect(read).toHaveBeenCalledTimes(1);
    expect(read.mock.calls[0][0]).toHaveLength(2);
    expect(flights().map((flight) => `${flight.kind} ${flight.target.id}`)).toEqual([
      "message u-bob",
      "message u-cat",
      "task a-qa",
    ]);
  });

  it("reads at once when 200 wait, and drops a batch whose read fails", async () => {
    const { queue, flights } = setup();
    const read = vi.fn(async () => Promise.reject(new Error("offline")));
    const feed = createFlowFeed("u-me", queue, read);
    for (let index = 0; index < 200; index += 1)
      feed.push({ table: "task_comments", row: { id: `c${index}`, task_id: "t1" } });
    expect(read).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(flights()).toEqual([]);
  });

  it("sends the persona's records on without a read", async () => {
    const { queue, flights } = setup();
    const read = vi.fn(async () => none);
    createFlowFeed("u-me", queue, read).push({ table: "notifications", row: { id: "n1", recipient_user_id: "u-me" } });
    await vi.advanceTimersByTimeAsync(FLOW_LIMITS.takeOffMs);
    expect(read).not.toHaveBeenCalled();
    expect(flights()).toMatchObject([{ kind: "message", source: { kind: "tobbin" } }]);
  });
});
