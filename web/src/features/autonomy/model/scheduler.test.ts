import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AUTONOMY_RETRY_MS } from "./schedulerConstants";
import { listAvailableProjectIds, runAutonomyTick } from "./autonomyTick";
import { startSchedulerLoop } from "./schedulerLoop";
import { runWorkerPass, sharedTick, type NamedWorker } from "./workerPass";
import { holdWorkLease, type WorkLease } from "./workLease";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const context = () => ({ accountId: "a", userId: "u", signal: new AbortController().signal });

describe("the worker pass", () => {
  it("stops at the first worker that did work, so a busy first worker holds the later ones back", async () => {
    const calls: string[] = [];
    const workers: NamedWorker[] = ["plan", "prepare", "execute"].map((name, index) => ({
      name,
      run: async () => {
        calls.push(name);
        return index === 0;
      },
    }));
    const ctx = context();
    expect(await runWorkerPass(workers, ctx)).toBe(true);
    expect(await runWorkerPass(workers, ctx)).toBe(true);
    expect(calls).toEqual(["plan", "plan"]);
  });

  it("leaves a throwing worker out for 15 s while the others are tried every tick, and throws its error", async () => {
    const calls: string[] = [];
    const failing: NamedWorker = {
      name: "failing",
      run: async () => {
        calls.push("failing");
        throw new Error("down");
      },
    };
    const idle: NamedWorker = { name: "idle", run: async () => (calls.push("idle"), false) };
    const ctx = context();
    let now = 1_000;
    await expect(runWorkerPass([failing, idle], ctx, () => now)).rejects.toThrow("down");
    now += AUTONOMY_RETRY_MS - 1;
    await expect(runWorkerPass([failing, idle], ctx, () => now)).rejects.toThrow("down");
    now += 1;
    await expect(runWorkerPass([failing, idle], ctx, () => now)).rejects.toThrow("down");
    expect(calls).toEqual(["failing", "idle", "idle", "failing", "idle"]);
    // a new scheduler (a new signal) starts with an empty table
    await expect(runWorkerPass([failing, idle], context(), () => now)).rejects.toThrow("down");
    expect(calls.slice(-2)).toEqual(["failing", "idle"]);
  });

  it("answers false when nobody had work and nobody failed", async () => {
    expect(await runWorkerPass([{ name: "idle", run: async () => false }], context())).toBe(false);
  });

  it("shares one tick per key", async () => {
    let resolve!: (value: boolean) => void;
    const start = vi.fn(() => new Promise<boolean>((done) => (resolve = done)));
    const first = sharedTick("a:u", start);
    const second = sharedTick("a:u", start);
    resolve(true);
    expect(await first).toBe(true);
    expect(await second).toBe(true);
    expect(start).toHaveBeenCalledTimes(1);
  });
});

describe("the scheduler loop", () => {
  it("runs at once, idles 15 s after an empty tick, and follows at once after work or a wake", async () => {
    const events = new EventTarget();
    const answers = [false, true, false];
    let release: (() => void) | null = null;
    const runTick = vi.fn(async () => {
      const answer = answers.shift() ?? false;
      if (runTick.mock.calls.length === 3) await new Promise<void>((done) => (release = done));
      return answer;
    });
    const outcomes: unknown[] = [];
    const stop = startSchedulerLoop({ runTick, onOutcome: (error) => outcomes.push(error), events });
    await vi.advanceTimersByTimeAsync(0);
    expect(runTick).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(AUTONOMY_RETRY_MS - 1);
    expect(runTick).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(runTick).toHaveBeenCalledTimes(3); // the second did work, so the third followed at once
    events.dispatchEvent(new Event("plinthwick-tasks-changed")); // a wake during the third run
    release!();
    await vi.advanceTimersByTimeAsync(1);
    expect(runTick).toHaveBeenCalledTimes(4);
    expect(outcomes.every((outcome) => outcome === null)).toBe(true);
    stop();
    await vi.advanceTimersByTimeAsync(AUTONOMY_RETRY_MS * 3);
    expect(runTick).toHaveBeenCalledTimes(4);
  });

  it("reports a failing tick and aborts the workers' signal on stop", async () => {
    let seen: AbortSignal | null = null;
    const outcomes: unknown[] = [];
    const stop = startSchedulerLoop({
      runTick: async (signal) => {
        seen = signal;
        throw new Error("claim failed");
      },
      onOutcome: (error) => outcomes.push(error),
      events: new EventTarget(),
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(outcomes).toEqual([new Error("claim failed")]);
    stop();
    expect(seen!.aborted).toBe(true);
  });
});

describe("holding a work lease", () => {
  const services = () => ({ abortSession: vi.fn(async () => undefined), tasksChanged: vi.fn() });

  it("answers false when nothing was claimed", async () => {
    const lease = { claim: async () => null } as unknown as WorkLease<never>;
    expect(await holdWorkLease(new AbortController().signal, lease, services())).toBe(false);
  });

  it("keeps the lease alive every 30 s and, once it is lost, aborts the work and its agent session", async () => {
    const beats: boolean[] = [true, false];
    const used = services();
    let workSignal: AbortSignal | null = null;
    const lease: WorkLease<{ id: string; token: string; projectId: string }> = {
      claim: async () => ({ id: "t1", token: "k", projectId: "p1" }),
      sessionKey: (claimed) => `task-orchestration:${claimed.id}:${claimed.token}`,
      heartbeat: async () => beats.shift() ?? false,
      lostText: "Presa in carico del task persa.",
      projectIdOf: (claimed) => claimed.projectId,
      work: (_claimed, signal) =>
        new Promise<void>((done) => {
          workSignal = signal;
          signal.addEventListener("abort", () => done());
        }),
    };
    const held = holdWorkLease(new AbortController().signal, lease, used);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(workSignal!.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await held).toBe(true);
    expect((workSignal!.reason as Error).message).toBe("Presa in carico del task persa.");
    expect(used.abortSession).toHaveBeenCalledWith("task-orchestration:t1:k");
    expect(used.tasksChanged).toHaveBeenCalledWith("p1");
  });
});

describe("outside the desktop application", () => {
  it("never claims anything and lists no project folders", async () => {
    const worker = vi.fn(async () => true);
    expect(await runAutonomyTick("a", "u", new AbortController().signal, [{ name: "w", run: worker }])).toBe(false);
    expect(worker).not.toHaveBeenCalled();
    expect(await listAvailableProjectIds("u")).toEqual([]);
  });
});
