import { describe, expect, it, vi } from "vitest";
import type { TaskApproval } from "@/features/tasks";
import { analyzeTaskDraft, analyzeTaskWithAgent, type AnalyzeServices } from "./analyzeTask";

const REPORT = {
  summary: "Il modulo esiste in parte.",
  existing: { status: "partial", detail: "Manca l'invio" },
  effort: { size: "small", detail: "Mezza giornata" },
  risks: [],
  recommendations: ["Aggiungi un test"],
  evidence: [{ path: "src/contact.ts", detail: "Il modulo" }],
};

const APPROVAL = {
  approval_required: true,
  policy: { enabled: true, backlog_column: "awaiting_approval", approver_ids: ["boss"] },
  state: { version: 3, status: "pending", approved_version: null, approver_ids: ["boss"] },
  task: {
    status: "awaiting_approval",
    description: "Un modulo",
    review_checklist: [{ text: "Invia" }],
    name: "Contatti",
  },
  project: { id: "p1", account_id: "a1" },
  events: [],
} as unknown as TaskApproval;

function services(change: Partial<AnalyzeServices> = {}): AnalyzeServices {
  return {
    desktop: () => true,
    localPath: () => "/repo",
    draftContext: async () => ({ projectId: "p1" }),
    approval: async () => APPROVAL,
    agents: async () => [{ id: "rev", name: "Revisore", provider: "scripted", model: "m1" }],
    model: async () => ({ provider: "scripted", model: "m1" }),
    snapshot: async () => ({ head: "0123456789abcdef", branch: "main" }),
    searchSources: async () => ({
      sources: [
        { id: "task:t1", kind: "task", title: "Se stesso", excerpt: "", project_id: "p1" },
        { id: "task:t2", kind: "task", title: "Vicino", excerpt: "x", project_id: "p1" },
        { id: "task:t9", kind: "task", title: "Altrove", excerpt: "y", project_id: "p2" },
      ],
    }),
    lessons: async () => [],
    runTurn: async () => "```json\n" + JSON.stringify(REPORT) + "\n```",
    abort: async () => undefined,
    save: async (args) => ({
      version: args.version,
      agent_id: args.agentId,
      created_at: "2026-12-15T10:00:00Z",
      report: args.report,
    }),
    ...change,
  };
}

const request = { userId: "boss", accountId: "a1", projectId: "p1", taskId: "t1", version: 3, agentId: "rev" };

describe("analyzeTaskWithAgent", () => {
  it("asks the agent in ask mode about the task, then saves the report for the version it read", async () => {
    const runTurn = vi.fn(services().runTurn);
    const save = vi.fn(services().save);
    const review = await analyzeTaskWithAgent(
      { ...request, signal: new AbortController().signal },
      services({ runTurn, save }),
    );
    const [input] = runTurn.mock.calls[0];
    expect(input).toMatchObject({ mode: "ask", cwd: "/repo", gitEnabled: false, mcpServers: [], isolation: "light" });
    expect(String(input.sessionKey)).toMatch(/^task-approval-review:t1:[0-9a-f-]{36}:ask$/);
    const message = JSON.parse(String(input.message));
    expect(message.projectKnowledge.map((source: { id: string }) => source.id)).toEqual(["task:t2"]);
    expect(message.repository).toEqual({ head: "0123456789abcdef", branch: "main", limitation: null });
    expect(save).toHaveBeenCalledWith(expect.objectContaining({ taskId: "t1", version: 3, agentId: "rev" }));
    expect(review.version).toBe(3);
  });

  it.each([
    ["outside the desktop application", {}, { desktop: () => false }, "Apri il progetto sul computer collegato"],
    ["without a signed-in user", { userId: null }, {}, "Accedi prima di richiedere il parere AI."],
    ["without the project's folder", {}, { localPath: () => null }, "Collega la cartella del progetto"],
    ["by someone who is not an approver", { userId: "bob" }, {}, "Solo un approvatore designato"],
    ["on a version that moved on", { version: 2 }, {}, "Il contenuto è cambiato: ricarica il task."],
    ["with an agent of another account", { agentId: "x" }, {}, "Agente non disponibile nel progetto."],
    ["without a usable model", {}, { model: async () => null }, "Configura un modello disponibile"],
    ["on an answer that is not JSON", {}, { runTurn: async () => "Tutto bene" }, "Non è stato possibile leggere"],
    [
      "on a report without evidence",
      {},
      { runTurn: async () => JSON.stringify({ ...REPORT, evidence: [] }) },
      "Il parere AI è incompleto",
    ],
  ])("stops %s", async (_what, asked, change, text) => {
    const save = vi.fn();
    await expect(
      analyzeTaskWithAgent(
        { ...request, ...asked, signal: new AbortController().signal },
        services({ ...change, save }),
      ),
    ).rejects.toThrow(text);
    expect(save).not.toHaveBeenCalled();
  });

  it("aborts the agent's turn when the signal aborts", async () => {
    const controller = new AbortController();
    const abort = vi.fn(async () => undefined);
    const runTurn = (input: Record<string, unknown>) =>
      new Promise<string>((_resolve, reject) => {
        controller.abort();
        queueMicrotask(() => reject(new Error(`stopped ${String(input.sessionKey)}`)));
      });
    await expect(
      analyzeTaskWithAgent({ ...request, signal: controller.signal }, services({ runTurn, abort })),
    ).rejects.toThrow();
    expect(abort).toHaveBeenCalledWith(expect.stringMatching(/^task-approval-review:t1:/));
  });

  it("reviews a draft without saving, refusing one without a title", async () => {
    const save = vi.fn();
    const draft = { name: "Contatti", description: "Un modulo", review_checklist: [] };
    const review = await analyzeTaskDraft(
      { userId: "bob", accountId: "a1", projectId: "p1", agentId: "rev", draft, signal: new AbortController().signal },
      services({ save }),
    );
    expect(review).toMatchObject({ version: 1, agent_name: "Revisore", repository: { branch: "main" } });
    expect(save).not.toHaveBeenCalled();
    await expect(
      analyzeTaskDraft(
        {
          userId: "bob",
          accountId: "a1",
          projectId: "p1",
          agentId: "rev",
          draft: { ...draft, name: " " },
          signal: new AbortController().signal,
        },
        services(),
      ),
    ).rejects.toThrow("Inserisci il titolo della bozza prima della prerevisione.");
  });
});
