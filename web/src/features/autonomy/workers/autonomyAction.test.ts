import { describe, expect, it, vi } from "vitest";
import {
  runAutonomyActionClaim,
  type AutonomyActionClaim,
  type AutonomyActionServices,
  type AutonomyClaimName,
} from "./autonomyAction";

const project = { id: "p1", name: "Shop", description: null, git_primary_branch: "main", git_enabled: true };

const claim = (overrides: Partial<AutonomyActionClaim> = {}): AutonomyActionClaim => ({
  id: "a1",
  claim_token: "tok",
  project_id: "p1",
  status: "running",
  run_status: "running",
  execution: null,
  action: { type: "delegate", taskId: "t1", instruction: "Completa il checkout" },
  ...overrides,
});

function setup(claimed: AutonomyActionClaim | null, runTask?: AutonomyActionServices["runTask"]) {
  const fake: AutonomyActionServices = {
    rpc: vi.fn(
      async (_name: string, _args: Record<string, unknown>) => claimed,
    ) as unknown as AutonomyActionServices["rpc"],
    project: async () => project,
    update: vi.fn(async () => true),
    runTask: vi.fn(runTask ?? (async () => "done" as const)),
    abortTask: vi.fn(async () => undefined),
    comment: vi.fn(async () => undefined),
    tasksChanged: vi.fn(),
  };
  return fake;
}

const context = (signal = new AbortController().signal) => ({ accountId: "acc", userId: "u1", signal });
const run = (fake: AutonomyActionServices, name: AutonomyClaimName = "office_autonomy_claim", signal?: AbortSignal) =>
  runAutonomyActionClaim(context(signal), name, fake);

describe("autonomy action worker", () => {
  it("has nothing to do without a claim", async () => {
    const fake = setup(null);
    expect(await run(fake, "office_autonomy_claim_created_task")).toBe(false);
    expect(fake.rpc).toHaveBeenCalledWith("office_autonomy_claim_created_task", { p_account_id: "acc" });
  });

  it("only notices an action the backend carries out itself", async () => {
    const fake = setup(claim({ action: { type: "comment_task", taskId: "t1" } }));
    expect(await run(fake)).toBe(true);
    expect(fake.runTask).not.toHaveBeenCalled();
    expect(fake.update).not.toHaveBeenCalled();
    expect(fake.tasksChanged).toHaveBeenCalledWith("p1");
  });

  it("runs a delegation with the persona's instruction and writes its outcome in the run column", async () => {
    const existing = setup(claim());
    await run(existing);
    expect(vi.mocked(existing.runTask).mock.calls[0][0]).toMatchObject({
      project,
      taskId: "t1",
      message: "Completa il checkout",
    });
    expect(vi.mocked(existing.update).mock.calls[0].slice(1)).toEqual([
      "status",
      {
        status: "completed",
        result: "Esecuzione degli agenti terminata. Il risultato segue il flusso di revisione del progetto.",
      },
    ]);

    // A created task's run is told by run_status, whatever its status says.
    const created = setup(claim({ execution: "created_task", status: "ready" }), async () => "skipped");
    await run(created, "office_autonomy_claim_created_task");
    expect(created.runTask).toHaveBeenCalledTimes(1);
    expect(vi.mocked(created.update).mock.calls[0].slice(1)).toEqual([
      "run_status",
      {
        run_status: "failed",
        result:
          "Esecuzione non completata. Controlla configurazione, domande e risultati nel task prima di riprendere.",
      },
    ]);
  });

  it("writes a failed run with its reason and comments on the task, but not after a stop", async () => {
    const failing = async () => {
      throw new Error("Autopilot deve preparare la checklist prima di avviare gli agenti.");
    };
    const fake = setup(claim(), failing);
    expect(await run(fake)).toBe(true);
    expect(vi.mocked(fake.update).mock.calls[0][2]).toEqual({
      status: "failed",
      result: "Autopilot deve preparare la checklist prima di avviare gli agenti.",
    });
    expect(fake.comment).toHaveBeenCalledWith(
      expect.objectContaining({ taskId: "t1", agentId: null, phase: "Esecuzione autonoma del task" }),
    );

    const controller = new AbortController();
    const stopped = setup(claim(), async () => {
      controller.abort();
      throw new Error("Esecuzione interrotta.");
    });
    await run(stopped, "office_autonomy_claim", controller.signal);
    expect(vi.mocked(stopped.update).mock.calls[0][2]).toMatchObject({ status: "failed" });
    expect(stopped.abortTask).toHaveBeenCalledWith("p1", "t1");
    expect(stopped.comment).not.toHaveBeenCalled();
  });

  it("stops the task's run when the keep-alive finds the action taken over", async () => {
    vi.useFakeTimers();
    try {
      let finishRun: (outcome: "done") => void = () => undefined;
      const fake = setup(claim(), () => new Promise((resolve) => (finishRun = resolve)));
      vi.mocked(fake.update).mockResolvedValueOnce(false);
      const running = run(fake);
      await vi.advanceTimersByTimeAsync(30_000);
      expect(vi.mocked(fake.update).mock.calls[0][2]).toHaveProperty("claimed_at");
      expect(fake.abortTask).toHaveBeenCalledWith("p1", "t1");
      finishRun("done");
      expect(await running).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});
