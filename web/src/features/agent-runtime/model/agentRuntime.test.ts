import { describe, expect, it } from "vitest";
import { AgentRuntime, type RuntimeStorage } from "./agentRuntime";
import { parseStoredRecords, RUNTIME_STORE_KEY } from "./runState";

function memoryStorage(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  const storage: RuntimeStorage = {
    getItem: (key) => values.get(key) ?? null,
    setItem: (key, value) => void values.set(key, value),
    removeItem: (key) => void values.delete(key),
  };
  return { storage, values };
}

function runtime(options: { storage?: RuntimeStorage; boardWindow?: boolean } = {}) {
  const events: string[] = [];
  const made = new AgentRuntime({
    storage: options.storage ?? memoryStorage().storage,
    isBoardWindow: () => options.boardWindow ?? false,
    dispatch: (name) => events.push(name),
  });
  return { made, events };
}

describe("running tasks", () => {
  it("marks tasks running and finished, handing the project-level fields to the task still running", () => {
    const { made, events } = runtime();
    made.update("p", { projectName: "Sito" });
    made.markTaskRunning("p", { id: "t1", name: "Uno" });
    made.update("p", { agentNameByTaskId: { t1: "Ada" }, sessionKeyByTaskId: { t1: "k1" } });
    made.markTaskRunning("p", { id: "t2", name: "Due" });
    made.update("p", { agentNameByTaskId: { t1: "Ada", t2: "Bo" }, sessionKeyByTaskId: { t1: "k1", t2: "k2" } });
    made.markTaskRunning("p", { id: "t2", name: "Due" });
    expect(made.state("p").runningTaskIds).toEqual(["t1", "t2"]);

    made.markTaskFinished("p", "t2");
    expect(made.state("p")).toMatchObject({
      busy: true,
      runningTaskId: "t1",
      runningAgentName: "Ada",
      sessionKey: "k1",
      sessionKeyByTaskId: { t1: "k1" },
    });
    made.markTaskFinished("p", "t1");
    expect(made.state("p")).toMatchObject({ busy: false, runningTaskId: null, sessionKey: null });
    expect(events.every((name) => name === "plinthwick-agent-runtime")).toBe(true);
  });

  it("refuses a second run with the project's name in the reason", () => {
    const { made } = runtime();
    made.update("p", { projectName: "Sito" });
    made.markTaskRunning("p", { id: "t1" });
    expect(made.checkTaskRunAllowed("p", "agent", "t1")).toEqual({
      ok: false,
      reason: "Sito: questa task è già in esecuzione.",
    });
    expect(made.checkTaskRunAllowed("p", "agent")).toEqual({
      ok: false,
      reason: "Sito: l’agente di questo progetto è già al lavoro.",
    });
    expect(made.checkTaskRunAllowed("p", "ask")).toEqual({ ok: true });
    made.update("q", { askBusy: true });
    expect(made.checkTaskRunAllowed("q", "ask")).toEqual({
      ok: false,
      reason: "Progetto: una domanda Ask è già in corso.",
    });
  });

  it("counts a teammate's run as running for every other request, and shows it busy", () => {
    const { made } = runtime();
    made.setRemoteEntries([
      {
        requestId: "r1",
        projectId: "p",
        taskId: "t9",
        requesterId: "u",
        runnerUserId: "v",
        runnerLabel: "Mac di Vi",
        status: "running",
      },
    ]);
    expect(made.isTaskRunning("p", "t9")).toBe(true);
    expect(made.isTaskRunning("p", "t9", "r1")).toBe(false);
    expect(made.snapshot().projects.p).toMatchObject({
      busy: true,
      runningTaskId: "t9",
      agentNameByTaskId: { t9: "Mac di Vi" },
    });
  });

  it("wakes idle waiters when the last task ends or the project is aborted", async () => {
    const { made } = runtime();
    made.markTaskRunning("p", { id: "t1" });
    let idle = false;
    const waiting = made.waitForProjectIdle("p").then(() => (idle = true));
    await Promise.resolve();
    expect(idle).toBe(false);
    made.markTaskFinished("p", "t1");
    await waiting;
    expect(idle).toBe(true);
  });

  it("runs work for one task one at a time, even when an earlier holder failed", async () => {
    const { made } = runtime();
    const order: string[] = [];
    let release!: () => void;
    const first = made.withTaskLock("p", "t", async () => {
      order.push("first");
      await new Promise<void>((done) => (release = done));
      throw new Error("failed");
    });
    const second = made.withTaskLock("p", "t", async () => order.push("second"));
    await new Promise((done) => setTimeout(done, 0));
    expect(order).toEqual(["first"]);
    release();
    await expect(first).rejects.toThrow("failed");
    await second;
    expect(order).toEqual(["first", "second"]);
  });
});

describe("persistence across reloads", () => {
  it("stores the busy projects this window touched beside other windows' records, and removes the key when none run", () => {
    const other = JSON.stringify([{ projectId: "o", projectName: "Altro", runningTaskIds: ["x"] }]);
    const { storage, values } = memoryStorage({ [RUNTIME_STORE_KEY]: other });
    const { made } = runtime({ storage });
    made.update("p", { projectName: "Sito", sessionKey: "k" });
    made.markTaskRunning("p", { id: "t1", name: "Uno" });
    const stored = parseStoredRecords(values.get(RUNTIME_STORE_KEY) ?? null);
    expect(stored.map((record) => record.projectId)).toEqual(["o", "p"]);
    expect(stored[1]).toMatchObject({ runningTaskId: "t1", runningTaskIds: ["t1"], sessionKey: "k" });

    values.set(RUNTIME_STORE_KEY, JSON.stringify(stored.slice(1)));
    made.markTaskFinished("p", "t1");
    expect(values.has(RUNTIME_STORE_KEY)).toBe(false);
  });

  it("restores stored runs as busy in a fresh page, reading the records defensively", () => {
    const raw = JSON.stringify([
      {
        projectId: "p",
        projectName: "Sito",
        runningTaskId: "t1",
        runningTaskIds: [],
        startedAtByTaskId: { t1: 5, t2: "x" },
      },
      { projectId: "" },
      "junk",
    ]);
    const { made } = runtime({ storage: memoryStorage({ [RUNTIME_STORE_KEY]: raw }).storage });
    expect(made.restore().map((record) => record.projectId)).toEqual(["p"]);
    expect(made.state("p")).toMatchObject({ busy: true, runningTaskIds: ["t1"], startedAtByTaskId: { t1: 5 } });
    expect(made.restore()).toEqual([]);
  });

  it("in a board window stores only the projects it holds a lock on", async () => {
    const { storage, values } = memoryStorage();
    const { made } = runtime({ storage, boardWindow: true });
    made.markTaskRunning("p", { id: "t1" });
    expect(values.has(RUNTIME_STORE_KEY)).toBe(false);
    await made.withProjectLock("q", async () => made.markTaskRunning("q", { id: "t2" }));
    expect(parseStoredRecords(values.get(RUNTIME_STORE_KEY) ?? null).map((record) => record.projectId)).toEqual(["q"]);
  });

  it("lets a board window take over runs another window started", () => {
    const { storage, values } = memoryStorage();
    const { made } = runtime({ storage, boardWindow: true });
    values.set(RUNTIME_STORE_KEY, JSON.stringify([{ projectId: "p", runningTaskId: "t1", runningTaskIds: ["t1"] }]));
    made.syncFromStorage();
    expect(made.isTaskRunning("p", "t1")).toBe(true);
    values.delete(RUNTIME_STORE_KEY);
    made.syncFromStorage();
    expect(made.isTaskRunning("p", "t1")).toBe(false);
  });
});
