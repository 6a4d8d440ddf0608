import { describe, expect, it, vi } from "vitest";
import type { AgentCatalog } from "@/features/agents";
import { handTaskToRunner, type HandOffDeps } from "./remoteHandOff";
import { codexProvider, geminiProvider, testCatalog } from "./catalogFixture";
import { remoteRunCatalog } from "./runCatalog";
import type { RunTaskRecord, TaskRunContext } from "./taskRun";

const A1 = "00000000-0000-4000-8000-0000000000a1";
const A2 = "00000000-0000-4000-8000-0000000000a2";
const context = { accountId: "acc", userId: "u1", projectId: "p1", projectName: "Sito" } as TaskRunContext;
const task = { id: "t1", name: "Pagina", project_id: "p1", agent_ids: [A1, A2], status: "todo" } as RunTaskRecord;
const agents = [
  { id: A1, name: "Dev", provider: "codex", model: "gpt" },
  { id: A2, name: "Tester", provider: "codex", model: "gpt" },
];
const bea = { id: "r-bea", label: "PC di Bea" };
const pinned = { id: "r-pin", label: "Portatile" };

function deps(overrides: Partial<HandOffDeps> = {}): HandOffDeps {
  return {
    agents: async () => agents,
    taskProvider: () => null,
    pinnedRunner: async () => null,
    candidates: async () => ({ runners: [bea, pinned], provider: "codex" }),
    pick: async (request) => ({ kind: "runner", runner: request.runners[0] }),
    send: vi.fn(async () => undefined),
    showError: vi.fn(),
    ...overrides,
  };
}

describe("handTaskToRunner", () => {
  it("offers the pinned computer first and sends the task without an agent when none was mentioned", async () => {
    const pick = vi.fn<NonNullable<HandOffDeps["pick"]>>(async (request) => ({
      kind: "runner",
      runner: request.runners[0],
    }));
    const reach = deps({ pinnedRunner: async () => "r-pin", pick });
    expect(await handTaskToRunner(context, task, "vai", reach)).toBe(true);
    const request = pick.mock.calls[0][0];
    expect(request).toMatchObject({ reason: "no-runtime", provider: "codex", agent: { id: A1 } });
    expect(request.runners.map((runner) => runner.id)).toEqual(["r-pin", "r-bea"]);
    expect(reach.send).toHaveBeenCalledWith(context, task, { kind: "remote", runner: pinned, agentId: null }, "vai");
  });

  it("names the one mentioned agent and tells a pin that is offline", async () => {
    const pick = vi.fn<NonNullable<HandOffDeps["pick"]>>(async (request) => ({
      kind: "runner",
      runner: request.runners[0],
    }));
    const reach = deps({ pinnedRunner: async () => "r-gone", pick });
    await handTaskToRunner(context, task, `@[Tester](${A2}) prova`, reach);
    expect(pick.mock.calls[0][0].reason).toBe("pinned-offline");
    expect(reach.send).toHaveBeenCalledWith(
      context,
      task,
      expect.objectContaining({ agentId: A2 }),
      expect.any(String),
    );
  });

  it.each([
    [
      "no picker is mounted",
      { pick: null },
      "Nessun computer connesso: apri Plinthwick Office sul tuo PC o chiedi a un collega di condividere il suo.",
    ],
    ["the user cancels", { pick: async () => null }, null],
  ])("sends nothing when %s", async (_case, overrides, error) => {
    const reach = deps(overrides as Partial<HandOffDeps>);
    expect(await handTaskToRunner(context, task, "vai", reach)).toBe(false);
    expect(reach.send).not.toHaveBeenCalled();
    if (error) expect(reach.showError).toHaveBeenCalledWith(error);
  });
});

describe("remoteRunCatalog", () => {
  const local: AgentCatalog = {
    ...testCatalog,
    providers: [
      { ...codexProvider, authenticated: false },
      { ...geminiProvider, authenticated: true },
    ],
  };

  it("keeps only providers with remote credentials, signed in, with a default model where none is listed", () => {
    const catalog = remoteRunCatalog(local, ["codex", "claude-code"]);
    expect(
      catalog.providers.map((provider) => [provider.id, provider.authenticated, provider.models.map((m) => m.id)]),
    ).toEqual([
      ["codex", true, ["gpt"]],
      ["claude-code", true, ["default"]],
    ]);
    expect([catalog.defaultProvider, catalog.defaultModel]).toEqual(["codex", "gpt"]);
  });

  it("drops the default when the local default provider has no remote credentials", () => {
    const catalog = remoteRunCatalog(local, ["gemini"]);
    expect([catalog.defaultProvider, catalog.defaultModel]).toEqual([null, null]);
  });
});
