import { describe, expect, it, vi } from "vitest";
import type { AccountAgent, AgentCatalog, AgentEvent } from "@/features/agents";
import type { GitSnapshot, PreparedTaskBranch } from "@/features/git";
import type { WorkerTurn } from "../model/workerTurn";
import { createVerificationObserver } from "../model/verificationObserver";
import { runPendingTaskReview, type ReviewClaim, type ReviewServices } from "./taskReview";
import { parseTesterReport } from "./testerReport";

const C1 = "11111111-1111-4111-8111-111111111111";
const C2 = "22222222-2222-4222-8222-222222222222";
const OTHER = "33333333-3333-4333-8333-333333333333";
const checklist = [{ id: C1 }, { id: C2 }];

const check = (id: string, overrides: Record<string, unknown> = {}) => ({
  id,
  status: "passed",
  coverage: "complete",
  limitations: [],
  evidence: "npm test: 12 passed",
  ...overrides,
});
const report = (checks: unknown[], manualMigrations: unknown[] = []) =>
  JSON.stringify({ summary: "Verificato", checks, manualMigrations });
const migration = (path: string, localTest: Record<string, unknown> = { status: "passed", evidence: "psql ok" }) => ({
  path,
  localTest,
  instructions: "Applicala dal pannello",
});

describe("tester report", () => {
  it.each<[string, string, string | RegExp]>([
    [
      "two checks for one criterion",
      report([check(C1), check(C1)]),
      "Il tester deve verificare ogni criterio una sola volta.",
    ],
    ["a missing criterion", report([check(C1)]), "Il tester deve verificare ogni criterio una sola volta."],
    ["a foreign id", report([check(C1), check(OTHER)]), "Il tester deve verificare ogni criterio una sola volta."],
    [
      "passed with partial coverage",
      report([check(C1, { coverage: "partial" }), check(C2)]),
      "Un criterio con copertura parziale o verifiche mancanti non può essere superato.",
    ],
    [
      "passed with a limitation",
      report([check(C1, { limitations: ["solo mock"] }), check(C2)]),
      "Un criterio con copertura parziale o verifiche mancanti non può essere superato.",
    ],
    [
      "one migration twice",
      report(
        [check(C1), check(C2)],
        [migration("supabase/migrations/01_a.sql"), migration("supabase/migrations/01_a.sql")],
      ),
      "Indica ogni migrazione manuale una sola volta.",
    ],
    ["a migration outside its folder", report([check(C1), check(C2)], [migration("db/01_a.sql")]), /path/],
    [
      "an extra key in the local test",
      report(
        [check(C1), check(C2)],
        [migration("supabase/migrations/01_a.sql", { status: "passed", evidence: "ok", ran: true })],
      ),
      /ran/,
    ],
  ])("refuses %s", (_name, text, error) => {
    expect(() => parseTesterReport(text, { review_checklist: checklist })).toThrow(error);
  });

  it("accepts one check per criterion", () => {
    const parsed = parseTesterReport(report([check(C1), check(C2, { status: "not_tested", coverage: "none" })]), {
      review_checklist: checklist,
    });
    expect(parsed.checks.map((entry) => entry.status)).toEqual(["passed", "not_tested"]);
  });
});

describe("verification observer", () => {
  it("records observed tools with their outcome, a login shell by its inner command, the newest 80", () => {
    const observer = createVerificationObserver();
    const call = (id: string, toolName: string, args: unknown, isError = false) => {
      observer.record({ type: "tool_execution_start", toolCallId: id, toolName, args });
      observer.record({ type: "tool_execution_end", toolCallId: id, toolName, isError });
    };
    call("1", "bash", { command: "/bin/bash -lc 'npm test -- --run'" });
    call("2", "read", { file_path: "src/a.ts" }, true);
    call("3", "write", { path: "x" });
    call("4", "ls", {});
    expect(observer.observations).toEqual([
      { toolName: "bash", detail: "npm test -- --run", outcome: "success" },
      { toolName: "read", detail: "src/a.ts", outcome: "error" },
    ]);
    for (let index = 0; index < 90; index += 1) call(`n${index}`, "grep", { pattern: `p${index}` });
    expect(observer.observations).toHaveLength(80);
    expect(observer.observations[0].detail).toBe("p10");
  });
});

const claim = (): ReviewClaim => ({
  task_id: "t1",
  project_id: "p1",
  claim_token: "tok",
  tester_agent_id: "tester",
  revision: 7,
  task: {
    name: "Checkout",
    description: "Pagamento",
    git_branch: "task/checkout",
    git_base_branch: "main",
    git_base_commit: "base1",
    git_head_commit: "head1",
    review_checklist: checklist,
  },
});

const catalog = {
  available: true,
  providers: [{ id: "codex", authenticated: true, installed: true, models: [{ id: "gpt", name: "GPT" }] }],
} as unknown as AgentCatalog;
const tester = { id: "tester", name: "Tester", provider: "codex", model: "gpt", skills: [] } as unknown as AccountAgent;
const clean = (head = "head1"): GitSnapshot => ({ head, files: [], diff: "" });

type Setup = {
  answer?: string;
  events?: AgentEvent[];
  snapshots?: GitSnapshot[];
  complete?: boolean;
  turnError?: Error;
};

function setup(options: Setup = {}) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const snapshots = [...(options.snapshots ?? [clean(), clean()])];
  const turn = vi.fn(async (input: WorkerTurn) => {
    if (options.turnError) throw options.turnError;
    for (const event of options.events ?? bashRun("npm test", false)) input.onEvent?.(event);
    return options.answer ?? report([check(C1), check(C2)]);
  });
  const fake: ReviewServices = {
    rpc: async <T>(name: string, args: Record<string, unknown>) => {
      calls.push([name, args]);
      if (name === "office_claim_task_review") return claim() as T;
      if (name === "office_complete_task_review") return (options.complete ?? true) as T;
      return null as T;
    },
    projectIds: async () => ["p1"],
    localPath: () => "/work/shop",
    agents: async () => [tester],
    userModels: async () => ({}),
    catalog: async () => catalog,
    gitEnabled: async () => true,
    prepareWorktree: vi.fn(async () => ({ worktreePath: "/wt/t1", branch: "task/checkout" }) as PreparedTaskBranch),
    snapshot: vi.fn(async () => snapshots.shift() ?? clean()),
    lessons: async () => [],
    turn,
    abortSession: async () => undefined,
    tasksChanged: vi.fn(),
  };
  const of = (name: string) => calls.filter(([called]) => called === name).map(([, args]) => args);
  return { fake, turn, of };
}

function bashRun(command: string, isError: boolean): AgentEvent[] {
  return [
    { type: "tool_execution_start", toolCallId: command, toolName: "bash", args: { command } },
    { type: "tool_execution_end", toolCallId: command, toolName: "bash", isError },
  ] as unknown as AgentEvent[];
}

const context = () => ({ accountId: "acc", userId: "u1", signal: new AbortController().signal });

describe("task review worker", () => {
  it("has the tester verify the task's clean worktree and hands its report with what it observed", async () => {
    const { fake, turn, of } = setup();
    expect(await runPendingTaskReview(context(), fake)).toBe(true);
    expect(of("office_claim_task_review")).toEqual([{ p_account_id: "acc", p_project_ids: ["p1"] }]);
    expect(fake.snapshot).toHaveBeenCalledTimes(2);
    const input = turn.mock.calls[0][0];
    expect(input).toMatchObject({
      sessionKey: "task-tester:t1:tok",
      mode: "agent",
      runtime: { provider: "codex", model: "gpt", agentId: "tester" },
      workspace: { cwd: "/wt/t1" },
      data: { repository: { branch: "task/checkout", base: "base1", head: "head1" } },
    });
    expect(of("office_complete_task_review")).toEqual([
      {
        p_task_id: "t1",
        p_token: "tok",
        p_revision: 7,
        p_report: expect.objectContaining({
          summary: "Verificato",
          observations: [{ toolName: "bash", detail: "npm test", outcome: "success" }],
        }),
      },
    ]);
    expect(of("office_fail_task_phase")).toEqual([]);
    expect(fake.tasksChanged).toHaveBeenCalledWith("p1");
  });

  it.each<[string, Setup, string]>([
    [
      "an uncommitted file before the turn",
      { snapshots: [{ ...clean(), files: [{ path: "a.txt" }] as GitSnapshot["files"] }] },
      "Il worktree deve essere pulito e coincidere con il commit del task in Review.",
    ],
    [
      "a head that moved during the turn",
      { snapshots: [clean(), clean("head2")] },
      "Il commit o i file del worktree sono cambiati durante i test.",
    ],
    [
      "passes resting only on failed reads",
      { events: bashRun("cat README.md", true) },
      "Il tester dichiara controlli superati senza operazioni di verifica osservate nel workspace.",
    ],
    [
      "a report the backend no longer matches",
      { complete: false },
      "Task o checklist cambiati durante i test: il report non è stato applicato.",
    ],
    ["a failing turn, cut to 2000 characters", { turnError: new Error("x".repeat(2500)) }, "x".repeat(2000)],
    [
      "a failure quoting a credential",
      { turnError: new Error("401 for token=ghp_abcdefghijklmnop1234") },
      "401 for token=[redacted]",
    ],
  ])("fails the review: %s", async (_name, options, error) => {
    const { fake, of } = setup(options);
    expect(await runPendingTaskReview(context(), fake)).toBe(true);
    expect(of("office_fail_task_phase")).toEqual([
      { p_task_id: "t1", p_token: "tok", p_phase: "review", p_error: error },
    ]);
  });

  it("needs no observation for a report that passes nothing", async () => {
    const answer = report([check(C1, { status: "failed" }), check(C2, { status: "not_tested", coverage: "none" })]);
    const { fake, of } = setup({ answer, events: [] });
    await runPendingTaskReview(context(), fake);
    expect(of("office_complete_task_review")).toHaveLength(1);
    expect(of("office_fail_task_phase")).toEqual([]);
  });
});
