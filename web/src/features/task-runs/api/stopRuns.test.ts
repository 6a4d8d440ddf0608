import { renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

const aborted: string[] = [];
vi.mock("@/features/agents", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/features/agents")>()),
  abortAgentSession: async (sessionKey: string) => {
    aborted.push(sessionKey);
  },
}));
vi.mock("@/features/tasks", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/features/tasks")>()),
  loadAccountColumns: async () => [
    { key: "todo", agent_role: "queue" },
    { key: "in_progress", agent_role: "run" },
    { key: "review", agent_role: "review" },
  ],
}));
const errors: string[] = [];
vi.mock("@/features/toasts", async (importOriginal) => {
  const original = await importOriginal<typeof import("@/features/toasts")>();
  return { ...original, toast: { ...original.toast, error: (text: string) => errors.push(text) } };
});

const { agentRuntime, isRunAborted, markTaskRunning, updateProjectRun } = await import("@/features/agent-runtime");
const { interruptProjectQueue, stopRunOnColumnLeave } = await import("./runServices");
const { resetTaskAgentWork } = await import("./chatWork");
const { useStopRunsOnColumnLeave } = await import("./columnLeave");
const { emitBoardState } = await import("@/features/tasks");

const config = { run: "in_progress" };

function runningTask(projectId: string, taskId: string) {
  markTaskRunning(projectId, { id: taskId, name: "Pagina" });
  const keys = agentRuntime.state(projectId).sessionKeyByTaskId;
  updateProjectRun(projectId, { sessionKeyByTaskId: { ...keys, [taskId]: `chat-${taskId}` } });
}

describe("stopping runs", () => {
  it.each([
    ["leaves the run column", "p-leave", "t1", "review", true],
    ["stays in the run column", "p-stay", "t1", "in_progress", false],
    ["does not run here", "p-idle", "other", "review", false],
  ])("a card that %s aborts its run only then", async (_case, projectId, movedTaskId, column, stops) => {
    aborted.length = 0;
    runningTask(projectId, "t1");
    await stopRunOnColumnLeave(projectId, movedTaskId, column, config);
    expect(aborted).toEqual(stops ? ["chat-t1"] : []);
    expect(isRunAborted(projectId, "t1")).toBe(stops);
  });

  it("interrupting a queue aborts the running task's and the ask session, stops the queue and tells it once", async () => {
    aborted.length = 0;
    errors.length = 0;
    runningTask("p-queue", "t1");
    updateProjectRun("p-queue", { projectName: "Sito", queueRunning: true, askBusy: true, askSessionKey: "ask-1" });
    await interruptProjectQueue("p-queue");
    await interruptProjectQueue("p-queue");
    expect(new Set(aborted)).toEqual(new Set(["chat-t1", "ask-1"]));
    expect(agentRuntime.state("p-queue").queueRunning).toBe(false);
    expect(errors).toEqual(["Sito: coda interrotta. La task in corso viene fermata; le successive restano in To do."]);
  });

  it("refuses to reset a task's agent work while it runs", async () => {
    runningTask("p-reset", "t1");
    const context = { accountId: "acc", userId: "u1", projectId: "p-reset", projectName: "Sito" } as never;
    await expect(resetTaskAgentWork(context, "t1")).rejects.toThrow(
      "Interrompi prima l’esecuzione in corso su questa task.",
    );
  });

  it("a board move of this window stops the run of a card that left the run column", async () => {
    aborted.length = 0;
    runningTask("p-board", "t1");
    runningTask("p-board", "t2");
    updateProjectRun("p-board", { accountId: "acc" });
    renderHook(() => useStopRunsOnColumnLeave());
    emitBoardState("p-board", {
      t1: { column_id: "review", sort_order: 0 },
      t2: { column_id: "in_progress", sort_order: 1 },
    });
    await waitFor(() => expect(aborted).toEqual(["chat-t1"]));
    expect(isRunAborted("p-board", "t2")).toBe(false);
  });
});
