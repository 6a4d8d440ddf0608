import { beforeEach, describe, expect, it, vi } from "vitest";

const host = vi.hoisted(() => ({ answers: new Map<string, { ok: boolean; error?: string; code?: string }>() }));
const board = vi.hoisted(() => ({ moves: [] as Array<{ taskId: string; toColumn: string }> }));

vi.mock("@/features/agents", async (original) => ({
  ...(await original<typeof import("@/features/agents")>()),
  waitAgentPrompt: async (key: string) => host.answers.get(key) ?? { ok: true },
}));
vi.mock("@/features/tasks", async (original) => ({
  ...(await original<typeof import("@/features/tasks")>()),
  loadAccountColumns: async () => [
    { id: "c1", key: "run", agent_role: "run" },
    { id: "c2", key: "review", agent_role: "review" },
    { id: "c3", key: "errors", agent_role: "error" },
  ],
  moveTaskOnBoard: async (args: { taskId: string; toColumn: string }) => {
    board.moves.push({ taskId: args.taskId, toColumn: args.toColumn });
    return {};
  },
}));

import { AgentRuntime } from "./model/agentRuntime";
import { RUNTIME_STORE_KEY } from "./model/runState";
import { resumeRestoredRuns, setResumedRunFinisher } from "./resumeRuns";

function freshPage(records: unknown[]) {
  const values = new Map([[RUNTIME_STORE_KEY, JSON.stringify(records)]]);
  const runtime = new AgentRuntime({
    storage: {
      getItem: (key) => values.get(key) ?? null,
      setItem: (key, value) => void values.set(key, value),
      removeItem: (key) => void values.delete(key),
    },
    isBoardWindow: () => false,
    dispatch: () => undefined,
  });
  runtime.restore();
  return runtime;
}

beforeEach(() => {
  setResumedRunFinisher(null);
  host.answers.clear();
  board.moves = [];
});

describe("resuming runs after a reload", () => {
  it("forgets a project whose session the host no longer knows, by its code", async () => {
    host.answers.set("k1", { ok: false, code: "session-not-found", error: "whatever the text says" });
    const runtime = freshPage([
      { projectId: "p", projectName: "Sito", accountId: "a", runningTaskId: "t1", sessionKey: "k1" },
    ]);
    expect(runtime.isTaskRunning("p", "t1")).toBe(true);
    await resumeRestoredRuns(runtime);
    expect(runtime.isTaskRunning("p", "t1")).toBe(false);
    expect(board.moves).toEqual([]);
  });

  it("hands a finished run to the workflow's finishing step", async () => {
    const runtime = freshPage([
      {
        projectId: "p",
        projectName: "Sito",
        accountId: "a",
        runningTaskId: "t1",
        runningTaskName: "Uno",
        sessionKey: "k1",
        startedAtByTaskId: { t1: 42 },
      },
    ]);
    const finish = vi.fn(async () => undefined);
    setResumedRunFinisher(finish);
    await resumeRestoredRuns(runtime);
    expect(finish).toHaveBeenCalledWith(
      expect.objectContaining({ projectId: "p", taskId: "t1", taskName: "Uno", startedAt: 42, failure: null }),
    );
    expect(runtime.isProjectBusy("p")).toBe(false);
    expect(board.moves).toEqual([]);
  });

  it("without a finishing step sends the task to the error column, never to review", async () => {
    host.answers.set("k1", { ok: false, error: "Il modello ha smesso di rispondere" });
    const runtime = freshPage([
      {
        projectId: "p",
        projectName: "Sito",
        accountId: "a",
        runningTaskId: "t1",
        runningTaskName: "Uno",
        sessionKey: "k1",
      },
    ]);
    await resumeRestoredRuns(runtime);
    expect(board.moves).toEqual([{ taskId: "t1", toColumn: "errors" }]);
    expect(runtime.isProjectBusy("p")).toBe(false);
  });
});
