import { describe, expect, it, vi } from "vitest";
import { z } from "zod";
import type { AgentCatalog } from "@/features/agents";
import { resolveAgentRuntime } from "../model/personaRuntime";
import { parseWorkerAnswer, workerTurnInput } from "../model/workerTurn";
import { runPendingTaskPreparation, taskPreparationSchema, type PreparationServices } from "./taskPreparation";

const runtime = { provider: "p", model: "m", agentId: "persona", capabilityProfile: null, qualityReview: null };
const claim = (checklist: unknown[] = []) => ({
  task_id: "t1",
  project_id: "p1",
  claim_token: "tok",
  preparation_revision: 4,
  task: { name: "Login", description: "Accesso", review_checklist: checklist },
  comments: [{ body: "usa email" }],
});

function services(answers: Record<string, unknown>, turn?: PreparationServices["turn"]) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const fake: PreparationServices = {
    rpc: async <T>(name: string, args: Record<string, unknown>) => {
      calls.push([name, args]);
      const answer = answers[name];
      if (answer instanceof Error) throw answer;
      return answer as T;
    },
    runtime: async () => runtime,
    turn: turn ?? (async () => ({ checklist: ["Accede con email"] })),
    abortSession: async () => undefined,
    tasksChanged: vi.fn(),
  };
  return { fake, calls, of: (name: string) => calls.filter(([called]) => called === name).map(([, args]) => args) };
}

const context = () => ({ accountId: "acc", userId: "u1", signal: new AbortController().signal });

describe("task preparation worker", () => {
  it("has nothing to do without a claim", async () => {
    const { fake, calls } = services({ office_claim_task_preparation: null });
    expect(await runPendingTaskPreparation(context(), fake)).toBe(false);
    expect(calls).toEqual([["office_claim_task_preparation", { p_account_id: "acc" }]]);
  });

  it("writes the persona's checklist with the claim's revision", async () => {
    const turn = vi.fn(async (_turn: unknown) => ({ checklist: ["Accede con email"] }));
    const { fake, of } = services(
      { office_claim_task_preparation: claim(), office_complete_task_preparation: true },
      turn,
    );
    expect(await runPendingTaskPreparation(context(), fake)).toBe(true);
    expect(of("office_complete_task_preparation")).toEqual([
      { p_task_id: "t1", p_token: "tok", p_revision: 4, p_checklist: ["Accede con email"] },
    ]);
    expect(turn.mock.calls[0][0]).toMatchObject({
      sessionKey: "task-preparation:t1:tok",
      mode: "ask",
      data: { task: { name: "Login", description: "Accesso" }, comments: [{ body: "usa email" }] },
    });
    expect(fake.tasksChanged).toHaveBeenCalledWith("p1");
  });

  it("keeps the stored criteria: an empty checklist and no agent turn", async () => {
    const turn = vi.fn();
    const { fake, of } = services(
      { office_claim_task_preparation: claim([{ text: "c" }]), office_complete_task_preparation: true },
      turn,
    );
    await runPendingTaskPreparation(context(), fake);
    expect(turn).not.toHaveBeenCalled();
    expect(of("office_complete_task_preparation")[0].p_checklist).toEqual([]);
  });

  it.each([
    {
      case: "a completion the backend refused",
      answers: { office_complete_task_preparation: false },
      error: "Requisiti o regole cambiati durante la preparazione: checklist non applicata.",
    },
    {
      case: "an agent failure longer than the backend keeps",
      turn: async () => {
        throw new Error("x".repeat(2500));
      },
      error: "x".repeat(2000),
    },
  ])("records $case as the phase's failure and throws it", async ({ answers, turn, error }) => {
    const { fake, of } = services({ office_claim_task_preparation: claim(), ...answers }, turn);
    await expect(runPendingTaskPreparation(context(), fake)).rejects.toThrow();
    expect(of("office_fail_task_phase")).toEqual([
      { p_task_id: "t1", p_token: "tok", p_phase: "preparation", p_error: error },
    ]);
  });
});

describe("worker turns", () => {
  it.each([
    { case: "41 items", checklist: Array.from({ length: 41 }, (_, i) => `c${i}`) },
    { case: "an empty item", checklist: ["ok", "  "] },
    { case: "a 501-character item", checklist: ["x".repeat(501)] },
    { case: "no item", checklist: [] },
  ])("refuse a checklist with $case", ({ checklist }) => {
    expect(() => parseWorkerAnswer(JSON.stringify({ checklist }), taskPreparationSchema)).toThrow();
  });

  it("reads the answer's JSON and carries no git, no remote and no MCP", () => {
    expect(parseWorkerAnswer(' {"checklist":[" a "]} ', taskPreparationSchema)).toEqual({ checklist: ["a"] });
    expect(() => parseWorkerAnswer("not json", taskPreparationSchema)).toThrow("La risposta dell’agente");
    const input = workerTurnInput({
      sessionKey: "k",
      runtime,
      accountId: "acc",
      projectId: "p1",
      mode: "ask",
      instructions: "i",
      schema: z.object({ a: z.string() }),
      data: { x: 1 },
    });
    expect(input).toMatchObject({ gitEnabled: false, remote: false, mcpServers: [], message: '{"x":1}' });
    expect(input.outputSchema).toMatchObject({ type: "object", required: ["a"] });
  });

  it("uses the persona only through a signed-in CLI with MCP that offers its model", async () => {
    const member = async () =>
      ({
        id: "persona",
        provider: "p",
        model: "m",
        capability_profile: null,
        quality_review_max_corrections: 1,
      }) as never;
    const catalogWith =
      (fields: object): (() => Promise<AgentCatalog>) =>
      async () => ({
        available: true,
        providers: [
          {
            id: "p",
            name: "P",
            authenticated: true,
            auth: { cli: { supportsMcp: true } as never },
            models: [{ id: "m", name: "M", providerId: "p" }],
            ...fields,
          },
        ],
      });
    const resolve = (fields: object, desktop = true) =>
      resolveAgentRuntime("acc", { member, catalog: catalogWith(fields), desktop: () => desktop });
    await expect(resolve({})).resolves.toMatchObject({
      provider: "p",
      model: "m",
      qualityReview: { maxCorrections: 1 },
    });
    await expect(resolve({ authenticated: false })).rejects.toThrow("Configura una CLI con supporto MCP");
    await expect(resolve({ auth: {} })).rejects.toThrow("Configura una CLI con supporto MCP");
    // a provider that plays MCP itself (the built-in agent) needs no command-line tool
    await expect(resolve({ auth: {}, capabilities: { mcp: true } })).resolves.toMatchObject({ provider: "p" });
    await expect(resolve({ capabilities: { mcp: false } })).rejects.toThrow("Configura una CLI con supporto MCP");
    await expect(resolve({ models: [] })).rejects.toThrow("Il modello selezionato non è disponibile");
    await expect(resolve({}, false)).rejects.toThrow("Apri Plinthwick sul PC");
  });

  it("works with this computer's default model while nobody configured the persona", async () => {
    const unconfigured = async () =>
      ({
        id: "persona",
        provider: "",
        model: "",
        capability_profile: null,
        quality_review_max_corrections: null,
      }) as never;
    const catalog = async () =>
      ({
        available: true,
        defaultProvider: "p",
        defaultModel: "m",
        providers: [
          {
            id: "p",
            name: "P",
            authenticated: true,
            auth: {},
            capabilities: { mcp: true },
            models: [{ id: "m", name: "M" }],
          },
        ],
      }) as AgentCatalog;
    await expect(
      resolveAgentRuntime("acc", { member: unconfigured, catalog, desktop: () => true }),
    ).resolves.toMatchObject({ provider: "p", model: "m", agentId: "persona" });
  });
});
