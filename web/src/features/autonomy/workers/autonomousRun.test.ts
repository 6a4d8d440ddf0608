import { describe, expect, it, vi } from "vitest";
import type { ProjectBoard, RunTaskRecord } from "@/features/task-runs";
import type { BoardColumnConfig } from "@/features/tasks";
import {
  assertTaskDependenciesReady,
  runAutonomousTask,
  TaskDependencyWait,
  type AutonomousRunServices,
} from "./autonomousRun";

const columns = { review: "review", done: "done", queue: "todo", run: "doing" } as unknown as BoardColumnConfig;
const project = { id: "p1", name: "Shop", description: null, git_primary_branch: "main", git_enabled: true };

function task(overrides: Partial<RunTaskRecord>): RunTaskRecord {
  return {
    id: "t1",
    project_id: "p1",
    name: "Checkout",
    status: "todo",
    sort_order: 1,
    review_checklist: [{ id: "c1", text: "Paga", done: false }],
    agent_ids: ["dev", "tester"],
    dependencies: [],
    ...overrides,
  } as unknown as RunTaskRecord;
}

function services(tasks: RunTaskRecord[], overrides: Partial<AutonomousRunServices> = {}) {
  const runTask = vi.fn(async () => "done" as const);
  const fake: AutonomousRunServices = {
    localPath: () => "/work/shop",
    loadBoard: async (): Promise<ProjectBoard> => ({ tasks, config: columns }),
    testerRecord: async () => ({ tester_agent_id: "tester", status: "idle" }),
    branchHead: async () => ({ head: "abc" }),
    runTask,
    ...overrides,
  };
  return { fake, runTask };
}

const run = (overrides: Record<string, unknown> = {}) => ({
  project,
  accountId: "acc",
  userId: "u1",
  taskId: "t1",
  message: "Fai il checkout",
  signal: new AbortController().signal,
  ...overrides,
});

describe("autonomous task run", () => {
  it.each<[string, RunTaskRecord[], Partial<AutonomousRunServices>, Record<string, unknown>, string]>([
    ["no local folder", [task({})], { localPath: () => null }, {}, "Configura la cartella locale"],
    ["task gone", [], {}, {}, "Attività non più accessibile."],
    ["no criteria", [task({ review_checklist: [] })], {}, {}, "Autopilot deve preparare la checklist"],
    [
      "tester still preparing",
      [task({})],
      { testerRecord: async () => ({ tester_agent_id: "tester", status: "preparing" }) },
      {},
      "collegare il tester",
    ],
    ["only the tester assigned", [task({ agent_ids: ["tester"] })], {}, {}, "Scegli il responsabile"],
    ["an executor not assigned", [task({})], {}, { agentId: "stranger" }, "Scegli il responsabile"],
  ])("refuses: %s", async (_name, tasks, overrides, extra, text) => {
    const { fake, runTask } = services(tasks, overrides);
    await expect(runAutonomousTask(run(extra), fake)).rejects.toThrow(text);
    expect(runTask).not.toHaveBeenCalled();
  });

  it("runs the named executor, even the tester, locally and without questions", async () => {
    const { fake, runTask } = services([task({ agent_ids: ["tester"] })]);
    const outcome = await runAutonomousTask(
      run({ agentId: "tester", executorAgentId: "tester", executionManaged: true, visibleMessage: "Perché" }),
      fake,
    );
    expect(outcome).toBe("done");
    expect(runTask.mock.calls[0]).toMatchObject([
      { projectId: "p1", localPath: "/work/shop", gitPrimaryBranch: "main", accountId: "acc", userId: "u1" },
      { id: "t1" },
      "Fai il checkout",
      { executionManaged: true, interactive: false, allowRemote: false, agentId: "tester", visibleMessage: "Perché" },
    ]);
  });

  it("checks dependencies only when an executor was chosen", async () => {
    const blocked = [task({ dependencies: ["d1"] }), task({ id: "d1", name: "Carrello", agent_ids: [] })];
    const { fake, runTask } = services(blocked);
    await expect(runAutonomousTask(run({ agentId: "dev" }), fake)).rejects.toBeInstanceOf(TaskDependencyWait);
    expect(await runAutonomousTask(run(), fake)).toBe("done");
    expect(runTask).toHaveBeenCalledTimes(1);
  });
});

describe("dependency readiness", () => {
  const dependency = (overrides: Partial<RunTaskRecord>) =>
    task({ id: "d1", name: "Carrello", status: "done", git_branch: "feature/cart", ...overrides });

  it("waits on a dependency still in the project, fails on one that left it", async () => {
    const waiting = task({ dependencies: ["d1"] });
    const notRun = assertTaskDependenciesReady(
      waiting,
      [waiting, dependency({ status: "todo" })],
      columns,
      false,
      "/w",
    );
    await expect(notRun).rejects.toMatchObject({
      dependencyId: "d1",
      message: "«Carrello» non è ancora stata eseguita.",
    });
    const gone = task({ dependencies: ["missing"] });
    const failure = await assertTaskDependenciesReady(gone, [gone], columns, false, "/w").catch((error) => error);
    expect(failure).not.toBeInstanceOf(TaskDependencyWait);
    expect(failure.message).toBe("Una dipendenza non è più nel progetto.");
  });

  it("checks a merged dependency by its commit, an unmerged one by its branch, and waits when git cannot resolve it", async () => {
    const waiting = task({ dependencies: ["d1"] });
    const refs: string[] = [];
    const head = (answer: { head?: string; error?: string }) => async (_cwd: string, ref: string) => {
      refs.push(ref);
      return answer;
    };
    const merged = dependency({ git_merged_at: "2026-01-01", git_head_commit: "c0ffee" });
    await assertTaskDependenciesReady(waiting, [waiting, merged], columns, true, "/w", head({ head: "c0ffee" }));
    await assertTaskDependenciesReady(waiting, [waiting, dependency({})], columns, true, "/w", head({ head: "b" }));
    expect(refs).toEqual(["c0ffee", "feature/cart"]);
    await expect(
      assertTaskDependenciesReady(waiting, [waiting, dependency({})], columns, true, "/w", head({})),
    ).rejects.toMatchObject({
      dependencyId: "d1",
      message: "Riferimento Git della dipendenza non disponibile: feature/cart",
    });
    await expect(
      assertTaskDependenciesReady(waiting, [waiting, dependency({})], columns, true, "/w", head({ error: "no repo" })),
    ).rejects.not.toBeInstanceOf(TaskDependencyWait);
  });
});
