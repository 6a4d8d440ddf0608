import { describe, expect, it, vi } from "vitest";
import type { TaskRunContext } from "../model/taskRun";

const calls = vi.hoisted(() => ({
  rpc: [] as Array<{ name: string; args: Record<string, unknown> }>,
  push: null as { message: string; failed: boolean } | null,
}));
vi.mock("@/platform/backend", async (importOriginal) => {
  const original = await importOriginal<typeof import("@/platform/backend")>();
  const rpc = async (name: string, args: Record<string, unknown>) => {
    calls.rpc.push({ name, args });
    return { data: name === "claim_desktop_queue_task" ? { id: "req-1" } : true, error: null };
  };
  const backendClient = new Proxy(original.backendClient, {
    get: (target, key) => (key === "rpc" ? rpc : Reflect.get(target, key)),
  });
  return { ...original, backendClient };
});
vi.mock("@/features/runner-service", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/features/runner-service")>()),
  watchAgentRunRequest: () => () => undefined,
  takePushOutcome: () => calls.push,
}));

const { runClaimedQueueTask } = await import("./queueRunHost");

const context = { projectId: "p1", desktopQueueRunId: "queue-1" } as TaskRunContext;
const task = { id: "t1", name: "Pagina", project_id: "p1" } as Parameters<typeof runClaimedQueueTask>[1];

describe("a task of a queue run served for another computer", () => {
  it("settles its request with how the branch left this computer; an unpushed result is not done", async () => {
    const cases = [
      { push: { message: "Branch pubblicato: task/pagina", failed: false }, status: "completed", outcome: "done" },
      {
        push: { message: "Push bloccato: .env:1 (chiave privata)", failed: true },
        status: "failed",
        outcome: "failed",
      },
      { push: null, status: "completed", outcome: "done" },
    ] as const;
    for (const { push, status, outcome } of cases) {
      calls.rpc = [];
      calls.push = push ? { ...push } : null;
      expect(await runClaimedQueueTask(context, task, async () => "done")).toBe(outcome);
      expect(calls.rpc.map((call) => call.name)).toEqual(["claim_desktop_queue_task", "settle_agent_run_request"]);
      expect(calls.rpc[1].args).toEqual({ p_request_id: "req-1", p_status: status, p_message: push?.message ?? null });
    }
  });
});
