import { describe, expect, it, vi } from "vitest";
import type { BoardColumnConfig } from "@/features/tasks";
import type { ChoiceResult } from "./agentChoice";
import { startProjectQueue, type QueueDeps } from "./projectQueue";
import {
  runTaskAgent,
  runTaskInRunColumn,
  startTaskAgentWork,
  type RunTaskRecord,
  type TaskRunContext,
} from "./taskRun";

const config = {
  queue: "todo",
  run: "run",
  review: "review",
  done: "done",
  error: "error",
  notifyByKey: {},
} as unknown as BoardColumnConfig;
const context: TaskRunContext = {
  accountId: "acc",
  userId: "u1",
  projectId: "p1",
  projectName: "Sito",
  projectDescription: null,
  localPath: "/w",
  gitUser: null,
};
const turn = { id: "a1", name: "Dev", provider: "codex", model: "gpt", skillBodies: [], capabilityProfile: {} };

function task(id: string, overrides: Partial<RunTaskRecord> = {}): RunTaskRecord {
  return {
    id,
    name: id,
    status: "todo",
    project_id: "p1",
    start_date: "2026-12-01",
    agent_ids: ["a1"],
    assignee_ids: [],
    ...overrides,
  };
}

/** An in-memory board and runtime; the work of each task is what `work` says. */
function harness(
  tasks: RunTaskRecord[],
  work: (task: RunTaskRecord, deps: QueueDeps) => Promise<void> = async () => undefined,
) {
  const board = tasks.map((entry) => ({ ...entry }));
  const running = new Set<string>();
  const aborted = new Set<string>();
  const errors: string[] = [];
  const events: string[] = [];
  let queueRunning = false;
  const finish = vi.fn(async () => undefined);
  const deps: QueueDeps = {
    canRunLocally: () => true,
    today: () => "2026-12-15",
    now: () => 0,
    showError: (text) => errors.push(text),
    loadBoard: async () => ({ tasks: board.map((entry) => ({ ...entry, boardColumn: entry.status })), config }),
    dependencyBlocker: async (entry) => {
      const blocking = (entry.dependencies ?? []).filter(
        (id) => board.find((other) => other.id === id)?.status !== "review",
      );
      return blocking.length ? `aspetta ${blocking.join(", ")}` : null;
    },
    choose: async (): Promise<ChoiceResult> => ({ kind: "local", turns: [turn] }),
    sendRemote: async () => undefined,
    handOff: async () => false,
    withBaseBranch: async (_context, task) => task,
    claimExecution: async () => ({ finish }),
    pinRunner: async () => undefined,
    moveTask: async (_context, id, column) => {
      board.find((entry) => entry.id === id)!.status = column;
      events.push(`${id}->${column}`);
    },
    work: async (_context, entry) => {
      events.push(`work ${entry.id}`);
      await work(entry, deps);
    },
    notifyFinished: async () => undefined,
    recordAgentTime: async () => undefined,
    postFailureComment: async (_context, entry, _agent, message) => void events.push(`comment ${entry.id}: ${message}`),
    setActivity: () => undefined,
    ask: async (_context, entry, turns, message) => void events.push(`ask ${entry.id} ${turns.length}: ${message}`),
    runtime: {
      checkAllowed: (_project, mode, id) =>
        mode === "agent" && running.has(id)
          ? { ok: false, reason: "Sito: questa task è già in esecuzione." }
          : { ok: true },
      isTaskRunning: (_project, id) => running.has(id),
      isAborted: (_project, id) => aborted.has(id),
      abort: (_project, id) => void aborted.add(id),
      clearAbort: (_project, id) => void aborted.delete(id),
      markRunning: (_project, entry) => void running.add(entry.id),
      markFinished: (_project, id) => void running.delete(id),
      registerContext: () => undefined,
      withTaskLock: (_project, _task, body) => body(),
    },
    queue: {
      isRunning: () => queueRunning,
      isProjectAborted: () => false,
      start: () => void (queueRunning = true),
      publishQueued: () => undefined,
      runningTaskIds: () => [...running],
      waitForIdle: async () => undefined,
      withProjectLock: (_project, body) => body(),
      stop: () => void (queueRunning = false),
    },
    startInstruction: (entry) => entry.name,
  };
  return { deps, board, errors, events, aborted, finish };
}

describe("a task's run", () => {
  it("moves the card into the run column, works, then on to review, closing the claim", async () => {
    const { deps, events, finish } = harness([task("t1")]);
    expect(await runTaskAgent(context, task("t1"), "vai", {}, deps)).toBe("done");
    expect(events).toEqual(["t1->run", "work t1", "t1->review"]);
    expect(finish).toHaveBeenCalledWith(true, null);
  });

  it("a failure goes to the error column with a failure comment; a stop goes back to the queue without one", async () => {
    const failing = harness([task("t1")], async () => {
      throw new Error("compilazione fallita");
    });
    expect(await runTaskAgent(context, task("t1"), "vai", {}, failing.deps)).toBe("failed");
    expect(failing.events).toEqual(["t1->run", "work t1", "t1->error", "comment t1: compilazione fallita"]);
    expect(failing.errors).toEqual(["Sito: compilazione fallita"]);
    expect(failing.finish).toHaveBeenCalledWith(false, "compilazione fallita");

    const stopped = harness([task("t1")], async (entry, deps) => deps.runtime.abort("p1", entry.id));
    expect(await runTaskAgent(context, task("t1"), "vai", {}, stopped.deps)).toBe("failed");
    expect(stopped.events).toEqual(["t1->run", "work t1", "t1->todo"]);
  });

  it("a task starting tomorrow is refused in the queue column but runs once dragged into the run column", async () => {
    const later = task("t1", { start_date: "2026-12-16" });
    const queued = harness([later]);
    expect(await runTaskAgent(context, later, "vai", {}, queued.deps)).toBe("skipped");
    expect(queued.errors).toEqual(["L’agente la esegue dal 2026-12-16, la data di inizio nel Gantt."]);
    const dragged = harness([{ ...later, status: "run" }]);
    expect(await runTaskInRunColumn(context, later, config, "vai", dragged.deps)).toBe("done");
    expect(dragged.events).toEqual(["work t1", "t1->review"]);
  });

  it("works with the base branch its dependencies give, and a stop meanwhile ends it before the claim", async () => {
    const worked: RunTaskRecord[] = [];
    const based = harness([task("t1")], async (entry) => void worked.push(entry));
    based.deps.withBaseBranch = async (_context, entry) => ({ ...entry, git_base_branch: "feature/first" });
    expect(await runTaskAgent(context, task("t1"), "vai", {}, based.deps)).toBe("done");
    expect(worked.map((entry) => entry.git_base_branch)).toEqual(["feature/first"]);

    const stopped = harness([task("t1")]);
    stopped.deps.withBaseBranch = async (_context, entry) => {
      stopped.deps.runtime.abort("p1", entry.id);
      return entry;
    };
    expect(await runTaskAgent(context, task("t1"), "vai", {}, stopped.deps)).toBe("failed");
    expect(stopped.events).toEqual([]);
    expect(stopped.finish).not.toHaveBeenCalled();
  });

  it("a claim taken by another computer fails the run before any work", async () => {
    const { deps, events } = harness([task("t1")]);
    deps.claimExecution = async () => {
      throw new Error("Il task è già in esecuzione su un altro computer.");
    };
    expect(await runTaskAgent(context, task("t1"), "vai", {}, deps)).toBe("failed");
    expect(events).toEqual([]);
  });
});

describe("a message to the task's agent", () => {
  it("runs the task with the message from whatever column it is in", async () => {
    const { deps, events } = harness([task("t1", { status: "backlog", start_date: "2026-12-20" })]);
    const messages: string[] = [];
    deps.work = async (_context, entry, _turns, message) => void messages.push(`${entry.id}: ${message}`);
    expect(await startTaskAgentWork(context, task("t1", { status: "backlog" }), "correggi il titolo", deps)).toBe(
      "done",
    );
    expect(messages).toEqual(["t1: correggi il titolo"]);
    expect(events).toEqual(["t1->run", "t1->review"]);
  });

  it("where agents cannot run here hands the message to another computer; a running task takes none", async () => {
    const remote = harness([task("t1")]);
    remote.deps.canRunLocally = () => false;
    const handOff = vi.fn(async () => true);
    remote.deps.handOff = handOff;
    expect(await startTaskAgentWork(context, task("t1"), "riprova", remote.deps)).toBe("remote");
    expect(handOff).toHaveBeenCalledWith(context, task("t1"), "riprova");

    const busy = harness([task("t1")]);
    busy.deps.runtime.markRunning("p1", { id: "t1", name: "t1" });
    expect(await startTaskAgentWork(context, task("t1"), "vai", busy.deps)).toBe("skipped");
    expect(busy.errors).toEqual([expect.stringContaining("Sito")]);
    expect(busy.events).toEqual([]);
  });

  it("in ask mode has one agent answer in the chat: nothing claimed, the card stays, a running task may still be asked", async () => {
    const { deps, events, finish } = harness([task("t1", { status: "review" })]);
    deps.choose = async () => ({ kind: "local", turns: [turn, { ...turn, id: "a2" }] });
    deps.runtime.markRunning("p1", { id: "t1", name: "t1" });
    expect(await startTaskAgentWork(context, task("t1", { status: "review" }), "cosa manca?", deps, "ask")).toBe(
      "done",
    );
    expect(events).toEqual(["ask t1 1: cosa manca?"]);
    expect(finish).not.toHaveBeenCalled();

    const browser = harness([task("t1")]);
    browser.deps.canRunLocally = () => false;
    expect(await startTaskAgentWork(context, task("t1"), "cosa manca?", browser.deps, "ask")).toBe("skipped");
    expect(browser.errors).toEqual([expect.stringContaining("desktop")]);
    expect(browser.events).toEqual([]);
  });
});

describe("the project queue", () => {
  it("runs the due tasks one after the other, the dependent one after its dependency reached review", async () => {
    const { deps, events } = harness([
      task("second", { dependencies: ["first"], start_date: "2026-12-01" }),
      task("first", { start_date: "2026-11-30" }),
      task("tomorrow", { start_date: "2026-12-16" }),
    ]);
    await startProjectQueue(context, {}, deps);
    expect(events).toEqual([
      "first->run",
      "work first",
      "first->review",
      "second->run",
      "work second",
      "second->review",
    ]);
  });

  it("ends at once with the no-due text when nothing is due", async () => {
    const { deps, errors, events } = harness([task("tomorrow", { start_date: "2026-12-16" })]);
    await startProjectQueue(context, {}, deps);
    expect(events).toEqual([]);
    expect(errors).toEqual(["Sito: nessuna To do assegnata a te in scadenza oggi o già iniziata nel Gantt."]);
  });

  it("goes on with the next task after a failed one", async () => {
    const { deps, events } = harness([task("a", { name: "a" }), task("b", { name: "b" })], async (entry) => {
      if (entry.id === "a") throw new Error("rotto");
    });
    await startProjectQueue(context, {}, deps);
    expect(events.filter((event) => event.includes("->"))).toEqual(["a->run", "a->error", "b->run", "b->review"]);
  });
});
