import { describe, expect, it, vi } from "vitest";
import type { AccountAgent, AgentCatalog, AgentEvent } from "@/features/agents";
import type { GitSnapshot, MergeOutcome, PreparedTaskBranch } from "@/features/git";
import type { WorkerTurn } from "../model/workerTurn";
import { runProjectPlanStep, type PlanClaim, type PlanServices } from "./projectPlanWorker";
import {
  assertPlanMergeTarget,
  checkBatchReport,
  phaseCriteriaWithOverrides,
  validatePhaseReport,
  type PlanDocument,
} from "./planRules";

const PLANNER = "11111111-1111-4111-8111-111111111111";
const CODER = "22222222-2222-4222-8222-222222222222";
const PERSONA = "33333333-3333-4333-8333-333333333333";

const documentOf = (phases: PlanDocument["phases"], extra: Partial<PlanDocument> = {}): PlanDocument => ({
  objective: "Negozio",
  phases,
  ...extra,
});

const twoPhases = documentOf(
  [
    { key: "p1", title: "Base", acceptanceCriteria: ["Il carrello salva"], release: null, tasks: [{ key: "t1" }] },
    {
      key: "p2",
      title: "Rilascio",
      acceptanceCriteria: ["Il pagamento chiude"],
      release: { title: "1.0", acceptanceCriteria: ["Note pubblicate"] },
      tasks: [{ key: "t2" }],
    },
  ],
  {
    analysis: {
      requirements: [
        { id: "R1", text: "Carrello", acceptanceCriteria: [{ id: "AC1", text: "Aggiunge un prodotto" }] },
        { id: "R2", text: "Pagamento", acceptanceCriteria: [{ id: "AC2", text: "Paga con carta" }] },
      ],
    },
    traceability: [
      { acceptance_criteria_id: "AC1", task_id: "t1" },
      { acceptance_criteria_id: "AC2", task_id: "t1" },
      { acceptance_criteria_id: "AC2", task_id: "t2" },
    ],
  },
);

describe("plan rules", () => {
  it("lists a phase's own criteria, then the requirement criteria traced to it and to no later phase", () => {
    expect(phaseCriteriaWithOverrides(twoPhases, twoPhases.phases![0], [])).toEqual([
      "Il carrello salva",
      "[AC1] Aggiunge un prodotto",
    ]);
  });

  it("in the last phase lists every phase's and release's criteria and all requirement criteria, then new overrides", () => {
    const overrides = [{ criteria: ["Note pubblicate", "Funziona offline"] }, { criteria: ["Funziona offline"] }];
    expect(phaseCriteriaWithOverrides(twoPhases, twoPhases.phases![1], overrides)).toEqual([
      "Il carrello salva",
      "Il pagamento chiude",
      "Note pubblicate",
      "[AC1] Aggiunge un prodotto",
      "[AC2] Paga con carta",
      "Funziona offline",
    ]);
  });

  const root = { id: "root", git_branch: "feature/negozio" };
  const task = { id: "t1", git_branch: "task/carrello" };
  it.each<[string, Parameters<typeof assertPlanMergeTarget>]>([
    ["a root task on main", [task, { ...root, git_branch: "main" }, "develop", "trunk"]],
    ["a root task on master", [task, { ...root, git_branch: "master" }, "develop", "trunk"]],
    ["a root task on the primary branch", [task, { ...root, git_branch: "develop" }, "develop", "trunk"]],
    ["a root task on the default branch", [task, { ...root, git_branch: "trunk" }, "develop", "trunk"]],
    ["a task on the root's own branch", [{ ...task, git_branch: "feature/negozio" }, root, "develop", "trunk"]],
    ["a task without branch", [{ id: "t1" }, root, "develop", "trunk"]],
    ["no root task", [task, null, "develop", "trunk"]],
  ])("never merges into the main line: %s", (_name, args) => {
    expect(() => assertPlanMergeTarget(...args)).toThrow(
      "Autopilot può integrare soltanto nel branch feature padre del piano. Il merge sul principale resta manuale.",
    );
  });

  it("answers the plan's feature branch", () => {
    expect(assertPlanMergeTarget(task, root, "develop", "trunk")).toBe("feature/negozio");
  });

  const check = (criterion: string, overrides: Record<string, unknown> = {}) => ({
    criterion,
    status: "passed" as const,
    coverage: "complete" as const,
    limitations: [] as string[],
    evidence: "npm test -- cart: 4 passed",
    ...overrides,
  });

  it("holds the phase report to the phase's criteria in order, and passes nothing partly verified", () => {
    const phase = twoPhases.phases![0];
    const good = { summary: "Ok", checks: [check("Il carrello salva"), check("[AC1] Aggiunge un prodotto")] };
    expect(validatePhaseReport(good, phase, twoPhases, []).checks).toHaveLength(2);
    expect(() => validatePhaseReport({ ...good, checks: [...good.checks].reverse() }, phase, twoPhases, [])).toThrow(
      "Il pianificatore deve verificare ogni criterio della fase e della release, nello stesso ordine.",
    );
    const partial = { ...good, checks: [good.checks[0], check("[AC1] Aggiunge un prodotto", { coverage: "partial" })] };
    expect(() => validatePhaseReport(partial, phase, twoPhases, [])).toThrow(
      "Un criterio parzialmente verificato non può essere dichiarato superato.",
    );
  });

  it("wants every verdict backed by an operation observed; a failed one may cite an operation that failed", () => {
    const report = (checks: ReturnType<typeof check>[]) => ({ summary: "s", checks });
    const ran = [{ toolName: "bash", detail: "npm test -- cart", outcome: "error" as const }];
    expect(() => checkBatchReport(report([check("A")]), ["A"], ran)).toThrow(
      "Manca un comando o percorso osservato nell’evidenza del criterio: A",
    );
    expect(() => checkBatchReport(report([check("A", { evidence: "ho letto il codice" })]), ["A"], [])).toThrow(
      /evidenza del criterio: A/,
    );
    expect(() => checkBatchReport(report([check("A", { status: "failed" })]), ["A"], ran)).not.toThrow();
    expect(() => checkBatchReport(report([check("A")]), ["A", "B"], ran)).toThrow(
      "Il report non copre i criteri del collaudo richiesti.",
    );
  });
});

const catalog = {
  available: true,
  providers: [{ id: "codex", authenticated: true, installed: true, models: [{ id: "gpt", name: "GPT" }] }],
} as unknown as AgentCatalog;
const agent = (id: string, extra: Record<string, unknown> = {}) =>
  ({ id, name: id, provider: "codex", model: "gpt", skills: [], ...extra }) as unknown as AccountAgent;

const project = {
  id: "proj",
  git_enabled: true,
  git_conventions_enabled: false,
  git_primary_branch: "main",
  release_enabled: false,
  changelog_enabled: false,
};

function claimOf(action: PlanClaim["action"], extra: Partial<PlanClaim> = {}): PlanClaim {
  return {
    token: "tok",
    plan: { id: "plan1", project_id: "proj", planner_agent_id: PLANNER, root_task_id: "root", document: twoPhases },
    project,
    action,
    ...extra,
  };
}

const clean = (head: string): GitSnapshot => ({ head, files: [], diff: "" });
const bashRun = (command: string): AgentEvent[] =>
  [
    { type: "tool_execution_start", toolCallId: command, toolName: "bash", args: { command } },
    { type: "tool_execution_end", toolCallId: command, toolName: "bash", isError: false },
  ] as unknown as AgentEvent[];

type Setup = {
  claim: PlanClaim | null;
  answers?: (turn: WorkerTurn) => string;
  finish?: boolean;
  snapshots?: GitSnapshot[];
};

function setup(options: Setup) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const snapshots = [...(options.snapshots ?? [])];
  const announced: string[] = [];
  const turn = vi.fn(async (input: WorkerTurn) => {
    for (const event of bashRun("npm test")) input.onEvent?.(event);
    return options.answers?.(input) ?? "{}";
  });
  const fake: PlanServices = {
    rpc: async <T>(name: string, args: Record<string, unknown>) => {
      calls.push([name, args]);
      if (name === "claim_project_plan") return options.claim as T;
      if (name === "finish_project_plan_action") return (options.finish ?? true) as T;
      return true as T;
    },
    projectIds: async () => ["proj"],
    localPath: () => "/work/shop",
    gitUser: async () => ({ name: "Ada", email: "ada@example.com" }),
    readTask: async (id) => ({ id, git_branch: "feature/negozio", git_base_branch: "main", git_head_commit: "root1" }),
    agents: async () => [agent(PLANNER), agent(CODER), agent(PERSONA, { is_tobbin: true })],
    userModels: async () => ({}),
    catalog: async () => catalog,
    prepareBranch: vi.fn(
      async (_cwd: string, branch: string) =>
        ({ worktreePath: `/wt/${branch}`, branch, baseBranch: "main", baseCommit: "base1" }) as PreparedTaskBranch,
    ),
    snapshot: vi.fn(async () => snapshots.shift() ?? clean("base1")),
    tree: async () => ({ defaultBranch: "main" }) as never,
    merge: vi.fn(
      async () =>
        ({
          mergeResult: { sourceCommit: "t1head", targetBranch: "feature/negozio", targetCommit: "merged1" },
        }) as MergeOutcome,
    ),
    prepareChangelog: vi.fn(async () => "changelog1"),
    recordLink: vi.fn(async () => undefined),
    recordMerge: vi.fn(async () => undefined),
    turn,
    abortSession: async () => undefined,
    tasksChanged: vi.fn(),
    announce: (event) => void announced.push(event),
  };
  const finishes = () => calls.filter(([name]) => name === "finish_project_plan_action").map(([, args]) => args);
  return { fake, turn, finishes, announced, calls };
}

const context = () => ({ accountId: "acc", userId: "u1", signal: new AbortController().signal });

describe("project plan worker", () => {
  it("has the planner assign a plan task among the usable agents and reports its answer", async () => {
    const answer = { executorAgentId: CODER, reviewerAgentId: PLANNER, reason: "Competenze di frontend" };
    const { fake, turn, finishes, announced } = setup({
      claim: claimOf({ kind: "assign_task", task: { id: "t1", name: "Carrello" }, phase: twoPhases.phases![0] }),
      answers: () => JSON.stringify(answer),
    });
    expect(await runProjectPlanStep(context(), fake)).toBe(true);
    const input = turn.mock.calls[0][0];
    expect(input).toMatchObject({ sessionKey: "plan-verification:plan1:tok", mode: "ask" });
    expect((input.data as { agents: Array<{ id: string }> }).agents.map((entry) => entry.id)).toEqual([PLANNER, CODER]);
    expect(finishes()).toEqual([{ p_plan_id: "plan1", p_token: "tok", p_report: answer, p_error: null }]);
    expect(announced).toEqual(["plinthwick-project-plan-changed"]);
  });

  it("refuses an assignment naming an agent outside the usable catalogue", async () => {
    const { fake, finishes } = setup({
      claim: claimOf({ kind: "assign_task", task: { id: "t1" }, phase: twoPhases.phases![0] }),
      answers: () => JSON.stringify({ executorAgentId: PERSONA, reviewerAgentId: PLANNER, reason: "x" }),
    });
    await runProjectPlanStep(context(), fake);
    expect(finishes()[0]).toMatchObject({
      p_report: null,
      p_error: "Assegnazione non valida: esecutore e verificatore devono appartenere al catalogo disponibile.",
    });
  });

  it("verifies a phase of 25 criteria in three planner turns of 12, 12 and 1", async () => {
    const criteria = Array.from({ length: 25 }, (_, at) => `Criterio ${at + 1}`);
    const document = documentOf([{ key: "p1", title: "Tutto", acceptanceCriteria: criteria, release: null }]);
    const { fake, turn, finishes } = setup({
      claim: claimOf(
        {
          kind: "phase_checkpoint",
          phase: document.phases![0],
          rootTask: { id: "root", git_branch: "feature/negozio", git_head_commit: "root1" },
        },
        { plan: { id: "plan1", project_id: "proj", planner_agent_id: PLANNER, root_task_id: "root", document } },
      ),
      snapshots: [clean("root1"), clean("root1")],
      answers: (input) =>
        JSON.stringify({
          summary: "Lotto",
          checks: (input.data as { criteria: string[] }).criteria.map((criterion) => ({
            criterion,
            status: "passed",
            coverage: "complete",
            limitations: [],
            evidence: "npm test: ok",
          })),
        }),
    });
    expect(await runProjectPlanStep(context(), fake)).toBe(true);
    expect(turn.mock.calls.map(([input]) => (input.data as { criteria: string[] }).criteria.length)).toEqual([
      12, 12, 1,
    ]);
    expect(turn.mock.calls[0][0]).toMatchObject({ mode: "agent", workspace: { cwd: "/wt/feature/negozio" } });
    const report = finishes()[0].p_report as { checks: unknown[]; verifiedHead: string; commands: unknown[] };
    expect(report.checks).toHaveLength(25);
    expect(report).toMatchObject({ verifiedHead: "root1", commands: [] });
    expect(finishes()[0].p_error).toBeNull();
  });

  it("fails a checkpoint whose feature branch moved while the planner verified it", async () => {
    const { fake, finishes } = setup({
      claim: claimOf({
        kind: "phase_checkpoint",
        phase: twoPhases.phases![0],
        rootTask: { id: "root", git_branch: "feature/negozio", git_head_commit: "root1" },
      }),
      snapshots: [clean("root1"), clean("root2")],
      answers: (input) =>
        JSON.stringify({
          summary: "s",
          checks: (input.data as { criteria: string[] }).criteria.map((criterion) => ({
            criterion,
            status: "not_tested",
            coverage: "none",
            limitations: ["nessun ambiente"],
            evidence: "non eseguibile",
          })),
        }),
    });
    await runProjectPlanStep(context(), fake);
    expect(finishes()[0].p_error).toBe("Il codice è cambiato durante la verifica della fase.");
  });

  it("integrates a verified task into the plan's feature branch and records both branches", async () => {
    const { fake, finishes } = setup({
      claim: claimOf({
        kind: "integrate_task",
        task: { id: "t1", git_branch: "task/carrello", git_head_commit: "t1head" },
      }),
      snapshots: [clean("t1head"), clean("merged1")],
    });
    expect(await runProjectPlanStep(context(), fake)).toBe(true);
    expect(fake.merge).toHaveBeenCalledWith("/work/shop", "task/carrello", "feature/negozio", {
      deleteSource: false,
      isolated: true,
      gitUser: { name: "Ada", email: "ada@example.com" },
      expectedHeads: { source: "t1head", target: "root1" },
    });
    expect(fake.recordLink).toHaveBeenCalledWith(expect.objectContaining({ taskId: "root", headCommit: "merged1" }));
    expect(fake.recordMerge).toHaveBeenCalledWith(expect.objectContaining({ taskId: "t1", headCommit: "t1head" }));
    expect(finishes()[0]).toMatchObject({ p_report: null, p_error: null });
  });

  it("counts a notice as work without a lease, and a completed plan wakes the autopilot", async () => {
    const { fake, finishes, announced, calls } = setup({ claim: { ...claimOf(null), kind: "completed" } });
    expect(await runProjectPlanStep(context(), fake)).toBe(true);
    expect(finishes()).toEqual([]);
    expect(calls.map(([name]) => name)).toEqual(["claim_project_plan"]);
    expect(announced).toEqual(["plinthwick-project-plan-changed", "plinthwick-autopilot-changed"]);
  });

  it("answers false when nothing is claimed or the finish is refused, and redacts what the plan's error quotes", async () => {
    expect(await runProjectPlanStep(context(), setup({ claim: null }).fake)).toBe(false);
    const refused = setup({
      claim: claimOf({ kind: "assign_task", task: { id: "t1" }, phase: twoPhases.phases![0] }),
      finish: false,
    });
    refused.fake.turn = async () => {
      throw new Error("provider said 401 for token=ghp_abcdefghijklmnop1234");
    };
    expect(await runProjectPlanStep(context(), refused.fake)).toBe(false);
    expect(refused.finishes()[0].p_error).toBe("provider said 401 for token=[redacted]");
  });
});
