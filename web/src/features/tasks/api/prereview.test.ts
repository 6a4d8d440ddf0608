import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PREREVIEW_MESSAGES_LIMIT, PrereviewBuffer } from "../model/prereviewBuffer";
import {
  PrereviewWriter,
  registerDraftReview,
  startPrereview,
  takeDraftReview,
  type PrereviewStore,
} from "./prereview";

/** A store whose writes settle only when the test says so, recording what each carried. */
function gatedStore() {
  const writes: { fields: Record<string, unknown>; settle: (failed?: boolean) => void }[] = [];
  const store: PrereviewStore = {
    insert: vi.fn(async () => {}),
    update: (_taskId, fields) =>
      new Promise<void>((resolve, reject) => {
        writes.push({ fields: { ...fields }, settle: (failed) => (failed ? reject(new Error("rete")) : resolve()) });
      }),
  };
  return { store, writes };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("PrereviewWriter", () => {
  it("writes the streamed text at most once a second and the whole buffer at the end", async () => {
    const { store, writes } = gatedStore();
    const writer = new PrereviewWriter("t1", store);
    writer.sink.appendText("a");
    await vi.advanceTimersByTimeAsync(0);
    expect(writes.map((write) => write.fields)).toEqual([{ messages: "a" }]);
    writes[0].settle();
    writer.sink.appendText("b");
    writer.sink.appendActivity("Lettura file");
    await vi.advanceTimersByTimeAsync(999);
    expect(writes).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(writes[1].fields).toEqual({ messages: "ab\nLettura file\n" });
    writes[1].settle();
    writer.sink.appendText("c");
    const done = writer.complete({ summary: "ok" });
    await vi.advanceTimersByTimeAsync(5000);
    expect(writes.map((write) => write.fields).slice(2)).toEqual([
      { status: "completed", messages: "ab\nLettura file\nc", review: { summary: "ok" } },
    ]);
    writes[2].settle();
    await expect(done).resolves.toBeUndefined();
  });

  it("keeps writes in order: a later write waits for the earlier one, even when it fails", async () => {
    const { store, writes } = gatedStore();
    const writer = new PrereviewWriter("t1", store);
    writer.sink.appendText("x");
    await vi.advanceTimersByTimeAsync(0);
    const done = writer.fail("interrotto");
    await vi.advanceTimersByTimeAsync(0);
    expect(writes).toHaveLength(1);
    writes[0].settle(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(writes[1].fields).toEqual({ status: "failed", messages: "x", error: "interrotto" });
    writes[1].settle();
    await expect(done).resolves.toBeUndefined();
  });

  it("keeps only the last 60,000 characters and ignores text after the end", async () => {
    const { store, writes } = gatedStore();
    const writer = new PrereviewWriter("t1", store);
    writer.sink.appendText("a".repeat(70_000));
    writer.sink.appendText("z");
    const done = writer.complete({});
    writer.sink.appendText("late");
    await vi.advanceTimersByTimeAsync(2000);
    expect(writes).toHaveLength(1);
    const messages = writes[0].fields.messages as string;
    expect(messages).toHaveLength(PREREVIEW_MESSAGES_LIMIT);
    expect(messages.endsWith("az")).toBe(true);
    writes[0].settle();
    await done;
  });
});

describe("PrereviewBuffer", () => {
  it("never keeps half of a character where the cut falls inside it", () => {
    const buffer = new PrereviewBuffer();
    buffer.appendText("😀".repeat(30_000) + "b");
    expect(buffer.messages).toHaveLength(PREREVIEW_MESSAGES_LIMIT - 1);
    expect(buffer.messages.codePointAt(0)).toBe(0x1f600);
  });
});

describe("startPrereview", () => {
  it("stores a finished review as completed and runs a pending one in the background", async () => {
    const store = { insert: vi.fn(async () => {}), update: vi.fn(async () => {}) };
    const task = { id: "t1", project_id: "p1", name: "Login" };
    await startPrereview(task, { kind: "finished", review: { v: 1 } }, store);
    expect(store.insert).toHaveBeenCalledWith("t1", { status: "completed", review: { v: 1 } });

    const started = vi.fn();
    window.addEventListener("plinthwick-task-prereview-started", started);
    const { settled } = await startPrereview(
      task,
      { kind: "run", run: async () => Promise.reject(new Error("modello assente")) },
      store,
    );
    await settled;
    window.removeEventListener("plinthwick-task-prereview-started", started);
    expect(store.insert).toHaveBeenLastCalledWith("t1", { status: "running" });
    expect((started.mock.calls[0][0] as CustomEvent).detail).toEqual(task);
    expect(store.update).toHaveBeenLastCalledWith("t1", { status: "failed", messages: "", error: "modello assente" });
  });
});

describe("draft review registry", () => {
  const draft = { projectId: "p1", name: " Login ", description: "Form", checklistTexts: [" ok "] };

  it("matches a draft by its trimmed content, hands it out once, and lets only the current registration clean up", () => {
    const first = { kind: "finished" as const, review: { n: 1 } };
    const second = { kind: "finished" as const, review: { n: 2 } };
    const cleanFirst = registerDraftReview(draft, first);
    registerDraftReview({ ...draft, name: "Login" }, second);
    cleanFirst();
    expect(takeDraftReview({ projectId: "p1", name: "Login", description: " Form ", checklistTexts: ["ok"] })).toBe(
      second,
    );
    expect(takeDraftReview(draft)).toBeUndefined();
  });
});
