import { describe, expect, it, vi } from "vitest";
import type { ModelChoice } from "@/features/agents";
import {
  agentChoiceHint,
  mentionTurnEntry,
  resolveAgentTurns,
  resolveFallbackTurn,
  type ChoiceContext,
  type ChoiceAgent,
  type PickerAnswer,
  type PickerRequest,
} from "./agentChoice";
import { testCatalog } from "./catalogFixture";

const catalog = testCatalog;

const A1 = "00000000-0000-4000-8000-0000000000a1";
const A2 = "00000000-0000-4000-8000-0000000000a2";
const A3 = "00000000-0000-4000-8000-0000000000a3";

const dev: ChoiceAgent = {
  id: A1,
  name: "Dev",
  provider: "codex",
  model: "gpt",
  skills: [
    { id: "s1", slug: "web", body: "HTML", origin: "account" },
    { id: "s2", slug: "mine", body: "x", origin: "local" },
  ],
};
const tester: ChoiceAgent = { id: A2, name: "Tester", provider: "codex", model: "gpt" };
const bare: ChoiceAgent = { id: A3, name: "Nuovo" };

function context(overrides: Partial<ChoiceContext> = {}): ChoiceContext {
  return {
    userId: "u1",
    projectId: "p1",
    agents: [dev, tester, bare],
    loadCatalog: async () => catalog,
    loadPersonalChoices: async () => ({}),
    savePersonalChoice: async () => undefined,
    runnerCandidates: async () => [],
    pick: null,
    taskModel: () => null,
    setTaskModel: () => undefined,
    ...overrides,
  };
}

const task = (agentIds: string[]) => ({ id: "t1", name: "Pagina", agent_ids: agentIds });

describe("resolveAgentTurns", () => {
  it("runs the task's agents in rank order with their skill bodies, local skills without body", async () => {
    const result = await resolveAgentTurns(context(), task([A2, A1]));
    expect(result.kind).toBe("local");
    if (result.kind !== "local") return;
    expect(result.turns.map((turn) => turn.name)).toEqual(["Dev", "Tester"]);
    expect(result.turns[0].skillBodies).toEqual([
      { slug: "web", body: "HTML", local: false },
      { slug: "mine", body: "", local: true },
    ]);
  });

  it("runs only the first agent without a pipeline, and only mentioned agents for a mention", async () => {
    const first = await resolveAgentTurns(context(), task([A1, A2]), { pipeline: false });
    expect(first.kind === "local" && first.turns.map((turn) => turn.id)).toEqual([A1]);
    const mentioned = await resolveAgentTurns(context(), task([A1]), {
      message: "fallo tu @[Tester](00000000-0000-4000-8000-0000000000a2)",
    });
    expect(mentioned.kind === "local" && mentioned.turns.map((turn) => turn.id)).toEqual([A2]);
    const nobody = await resolveAgentTurns(context(), task([A1]), {
      message: "@[Ada](00000000-0000-4000-8000-0000000000f9) guarda",
    });
    expect(nobody).toEqual({ kind: "none", mentioned: true });
  });

  it("fails with the waiting text when not interactive, naming the model it waits for", async () => {
    const personal = async (): Promise<Record<string, ModelChoice>> => ({ [A1]: { provider: "gemini", model: "pro" } });
    const result = await resolveAgentTurns(context({ loadPersonalChoices: personal }), task([A1]), {
      interactive: false,
    });
    expect(result).toEqual({
      kind: "none",
      reason:
        "Dev è in attesa: il modello gemini/pro non è disponibile. Configura un provider e un modello prima di riprovare.",
    });
  });

  it("asks the picker with the failure reason and saves a remembered model", async () => {
    const pick = vi.fn(async (_request: PickerRequest): Promise<PickerAnswer> => ({
      kind: "model" as const,
      model: { provider: "codex", model: "gpt" },
      remember: true,
    }));
    const save = vi.fn(async () => undefined);
    const personal = async (): Promise<Record<string, ModelChoice>> => ({ [A1]: { provider: "gemini", model: "pro" } });
    const result = await resolveAgentTurns(
      context({ pick, savePersonalChoice: save, loadPersonalChoices: personal }),
      task([A1]),
    );
    // The personal choice decides, although the agent's own model would run.
    expect(pick.mock.calls[0][0]).toMatchObject({
      reason: "provider-missing",
      initial: { provider: "gemini", model: "pro" },
      provider: "gemini",
    });
    expect(save).toHaveBeenCalledWith(A1, "u1", { provider: "codex", model: "gpt" });
    expect(result.kind === "local" && result.turns[0].provider).toBe("codex");
  });

  it.each([
    ["no answer", null, { kind: "cancelled" }],
    [
      "a runner",
      { kind: "runner" as const, runner: { id: "r1", label: "PC" } },
      { kind: "remote", runner: { id: "r1", label: "PC" }, agentId: A3 },
    ],
  ])("an unconfigured agent with %s", async (_label, answer, expected) => {
    const pick = vi.fn(async (_request: PickerRequest): Promise<PickerAnswer> => answer);
    const result = await resolveAgentTurns(context({ pick }), task([A3]));
    expect(pick.mock.calls[0][0]).toMatchObject({ reason: "unconfigured" });
    expect(result).toEqual(expected);
  });

  it("reports a failed load with its reason", async () => {
    const result = await resolveAgentTurns(
      context({
        loadCatalog: async () => {
          throw new Error("rete giù");
        },
      }),
      task([A1]),
    );
    expect(result).toEqual({
      kind: "none",
      reason: "Impossibile caricare gli agenti e le configurazioni personali: rete giù",
    });
  });
});

describe("resolveFallbackTurn", () => {
  const stored = { provider: "gemini", model: "pro" };

  it("runs locally with the stored model when the catalogue is unavailable, not for an isolated remote run", async () => {
    const offline = async () => ({ available: false, providers: [] });
    const local = await resolveFallbackTurn(context({ loadCatalog: offline, taskModel: () => stored }), task([]));
    expect(local).toMatchObject({ kind: "local", turns: [{ name: "Agente", provider: "gemini", model: "pro" }] });
    const remote = await resolveFallbackTurn(
      context({ loadCatalog: offline, taskModel: () => stored, isolatedRemote: true }),
      task([]),
    );
    expect(remote).toEqual({ kind: "none" });
  });

  it("falls back to the catalogue default and stores a remembered pick for the task", async () => {
    expect(await resolveFallbackTurn(context(), task([]))).toMatchObject({ kind: "local", turns: [{ model: "gpt" }] });
    const setTaskModel = vi.fn();
    const pick = async () => ({ kind: "model" as const, model: { provider: "codex", model: "gpt" }, remember: true });
    const result = await resolveFallbackTurn(context({ taskModel: () => stored, pick, setTaskModel }), task([]));
    expect(setTaskModel).toHaveBeenCalledWith("t1", { provider: "codex", model: "gpt" });
    expect(result).toMatchObject({ kind: "local", turns: [{ provider: "codex" }] });
  });
});

describe("agentChoiceHint", () => {
  it.each([
    [
      { mentioned: true },
      task([A1]),
      "Sito: menziona un agente configurato con @Nome, oppure configura provider e modello sull’agente menzionato",
    ],
    [{}, task([A1]), "Sito: configura provider e modello sull’agente assegnato"],
    [{}, task([]), "Sito: seleziona un modello per questa task"],
  ])("%o", (options, shown, text) => {
    expect(agentChoiceHint("Sito", shown, options)).toBe(text);
  });
});

describe("mentionTurnEntry", () => {
  const chatModel = { provider: "scripted", model: "chat" };
  const mention = (agent: ChoiceAgent) => `@[${agent.name}](${agent.id.toUpperCase()}) ciao`;

  it.each([
    ["the user's own choice first", dev, { [A1]: { provider: "claude", model: "opus" } }, "claude/opus"],
    ["else the agent's model", dev, {}, "codex/gpt"],
    ["else the chat's model", bare, {}, "scripted/chat"],
  ])("answers as the mentioned agent with %s", (_case, agent, personal, model) => {
    const entry = mentionTurnEntry([dev, tester, bare], mention(agent), personal, chatModel);
    expect(entry).toMatchObject({ id: agent.id, name: agent.name });
    expect(`${entry?.provider}/${entry?.model}`).toBe(model);
  });

  it("is null for a message that names nobody of the account", () => {
    const stranger = "@[Altro](00000000-0000-4000-8000-0000000000ff) ciao";
    expect(mentionTurnEntry([dev], stranger, {}, chatModel)).toBeNull();
    expect(mentionTurnEntry([dev], "Dev, ciao", {}, chatModel)).toBeNull();
  });
});
