import { describe, expect, it, vi } from "vitest";
import type { AgentEvent } from "@/features/agents";
import { defaultRunState } from "@/features/agent-runtime";
import type { NewAiMessage, TaskRecord } from "@/features/tasks";
import {
  runProjectAgentTurn,
  type LearningRunEnd,
  type ProjectRunContext,
  type ProjectTurnRequest,
  type ProjectTurnServices,
  type TurnView,
} from "./projectTurn";
import { turnMirrorPatch } from "./turnMirror";

const sender = { id: "u1", full_name: "Ada", email: "ada@example.test", avatar: null };
const context: ProjectRunContext = {
  accountId: "acc",
  userId: "u1",
  projectId: "p1",
  projectName: "Sito",
  projectDescription: null,
  localPath: "/w",
  sender,
};

const request = (overrides: Partial<ProjectTurnRequest> = {}): ProjectTurnRequest => ({
  sessionKey: "chat-1",
  message: "Aggiungi la pagina",
  task: { id: "t1", name: "Pagina", difficulty: "medium" } as TaskRecord,
  skillBodies: [],
  provider: "scripted",
  model: "echo",
  mode: "agent",
  agentId: "ag1",
  agentName: "  Builder ",
  capabilityProfile: {},
  ...overrides,
});

const usage = { input: 1200, output: 300, cacheRead: 0, cacheWrite: 0, totalTokens: 1500, cost: 0 };
const block =
  '```plinthwick-mcp-actions\n{"version":1,"actions":[{"serverId":"gh","label":"Apri PR","instruction":"Apri la PR"}]}\n```';

function harness(events: AgentEvent[], outcome: { reply?: string; failure?: Error } = {}) {
  const saved: NewAiMessage[] = [];
  const views: Array<TurnView | null> = [];
  const ended: LearningRunEnd[] = [];
  const services: ProjectTurnServices = {
    saveMessage: vi.fn(async (message: NewAiMessage) => {
      saved.push(message);
    }),
    prepare: async () => ({
      purpose: "operational_development",
      input: { sessionKey: "chat-1" },
      mcpSpecs: [{ id: "gh" }],
      lessons: [{ id: "l1", revision: 2, title: "Test first" }],
    }),
    startLearningRun: async () => "run-1",
    finishLearningRun: async (_id, end) => {
      ended.push(end);
    },
    sendTurn: async (_purpose, _input, onEvent) => {
      for (const event of events) onEvent(event);
      if (outcome.failure) throw outcome.failure;
      return outcome.reply ?? "";
    },
    mirror: (view) => views.push(view),
    isAborted: () => false,
  };
  return { services, saved, views, ended };
}

describe("one project agent turn", () => {
  it("records each closed message with its steps and the final answer with usage once and the actions apart", async () => {
    const { services, saved, views, ended } = harness([
      { type: "message_start" },
      { type: "text_delta", text: "Guardo i file." },
      { type: "tool_execution_start", toolCallId: "c1", toolName: "write", args: { path: "index.html" } },
      { type: "tool_execution_end", toolCallId: "c1", toolName: "write" },
      { type: "message_start" },
      { type: "text_delta", text: "Fatto.\n\n" },
      { type: "text_delta", text: block },
      { type: "final", text: `Fatto.\n\n${block}`, usage },
      { type: "done" },
    ]);
    const result = await runProjectAgentTurn(context, request({ visibleMessage: "Pagina nuova" }), services);

    expect(result).toEqual({ content: "Fatto.", usedWriteTools: true });
    expect(saved.map((message) => message.role)).toEqual(["user", "assistant", "assistant"]);
    expect(saved[0]).toMatchObject({
      content: "Pagina nuova",
      metadata: { technical_request: "Aggiungi la pagina" },
      sender,
    });
    const [, intermediate, final] = saved;
    expect(intermediate.content).toBe("Guardo i file.");
    expect(intermediate.metadata).toMatchObject({
      usage: { totalTokens: 0 },
      agent_name: "Builder",
      learning_run_id: "run-1",
    });
    expect((intermediate.metadata!.thoughts as Array<{ label: string }>).map((step) => step.label)).toEqual([
      "write index.html",
    ]);
    expect(intermediate.metadata).not.toHaveProperty("mcp_actions");
    expect(final.content.startsWith("Fatto.\n\nToken utilizzati:")).toBe(true);
    expect(final.content.match(/Token utilizzati/g)).toHaveLength(1);
    expect(final.content).not.toContain("plinthwick-mcp-actions");
    expect(final.metadata).toMatchObject({
      usage,
      agent_provider: "scripted",
      agent_model: "echo",
      project_lessons: [{ id: "l1", revision: 2, title: "Test first" }],
      mcp_actions: { version: 1, actions: [{ serverId: "gh", label: "Apri PR", instruction: "Apri la PR" }] },
    });
    expect(ended).toEqual([{ status: "completed", usage }]);
    expect(views.some((view) => view?.text.includes("plinthwick-mcp-actions"))).toBe(false);
    expect(views.at(-1)).toBeNull();
  });

  it("records a request served here for another computer as its requester's message", async () => {
    const bea = { id: "u2", full_name: "Bea", email: "bea@example.test", avatar: null };
    for (const [remoteRun, expected] of [
      [{ requester: bea, isolated: true }, bea],
      [{ requester: null, isolated: false }, sender],
    ] as const) {
      const { services, saved } = harness([{ type: "final", text: "Fatto." }, { type: "done" }]);
      await runProjectAgentTurn({ ...context, remoteRun }, request(), services);
      expect(saved[0]).toMatchObject({ role: "user", sender: expected });
    }
  });

  it("accepts a turn whose only output is a successful tool step and records the step's label", async () => {
    const { services, saved } = harness([
      { type: "tool_execution_start", toolCallId: "c1", toolName: "bash", args: { command: "npm test" } },
      { type: "tool_execution_end", toolCallId: "c1", toolName: "bash" },
    ]);
    const result = await runProjectAgentTurn(context, request({ persistUserMessage: false }), services);
    expect(result.usedWriteTools).toBe(false);
    expect(saved).toHaveLength(1);
    expect(saved[0].content).toBe("bash $ npm test");
  });

  it("fails without text or tool result, recording the failure", async () => {
    const { services, saved, ended } = harness([{ type: "done" }]);
    await expect(runProjectAgentTurn(context, request(), services)).rejects.toThrow(
      "L’agente non ha prodotto un risultato con questo modello.",
    );
    expect(saved.at(-1)!.content).toBe("L’agente non ha prodotto un risultato con questo modello.");
    expect(ended[0].status).toBe("failed");
  });

  it("records the partial text with the error, closes the learning run and raises the error", async () => {
    const { services, saved, ended, views } = harness(
      [
        { type: "text_delta", text: "Sto modificando" },
        { type: "usage", usage },
      ],
      { failure: new Error("provider crashed") },
    );
    await expect(runProjectAgentTurn(context, request(), services)).rejects.toThrow("provider crashed");
    const failure = saved.at(-1)!;
    expect(failure.content).toBe("Sto modificando\n\nprovider crashed");
    expect(failure.metadata).toMatchObject({ usage });
    expect(failure.metadata!.thoughts).toEqual([
      { kind: "status", label: "pi error", detail: "provider crashed", isError: true },
    ]);
    expect(ended).toEqual([{ status: "failed", usage, error: "provider crashed" }]);
    expect(views.at(-1)).toBeNull();
  });

  it("raises a failed save of an intermediate message and saves nothing after it", async () => {
    const { services, saved } = harness([
      { type: "text_delta", text: "Primo" },
      { type: "message_start" },
      { type: "text_delta", text: "Secondo" },
      { type: "message_start" },
      { type: "text_delta", text: "Terzo" },
    ]);
    let calls = 0;
    const save = services.saveMessage;
    services.saveMessage = async (message) => {
      calls += 1;
      if (calls === 2) throw new Error("insert refused");
      return save(message);
    };
    await expect(runProjectAgentTurn(context, request(), services)).rejects.toThrow("insert refused");
    expect(saved.map((message) => message.content)).toEqual(["Aggiungi la pagina", "Terzo\n\ninsert refused"]);
  });

  it("marks the learning run cancelled when the task's run was stopped", async () => {
    const { services, ended } = harness([], { failure: new Error("Esecuzione interrotta") });
    services.isAborted = () => true;
    await expect(runProjectAgentTurn(context, request(), services)).rejects.toThrow("Esecuzione interrotta");
    expect(ended[0].status).toBe("cancelled");
  });
});

describe("the runtime view of a turn", () => {
  const view: TurnView = {
    sessionKey: "chat-1",
    agentName: "Builder",
    agentAvatar: null,
    text: "ciao",
    steps: [{ label: "bash failed", detail: "exit 1", isError: true }],
  };

  it("shows a task turn on the project line only while that task runs or none does", () => {
    const idle = turnMirrorPatch(defaultRunState("p1"), { taskId: "t1", mode: "agent" }, view);
    expect(idle).toMatchObject({
      streamingText: "ciao",
      activity: ["bash failed: exit 1"],
      runningAgentName: "Builder",
    });
    expect(idle.streamingByTaskId).toEqual({ t1: "ciao" });
    const other = turnMirrorPatch(
      { ...defaultRunState("p1"), runningTaskId: "t2" },
      { taskId: "t1", mode: "agent" },
      view,
    );
    expect(other).not.toHaveProperty("streamingText");
    expect(other.sessionKeyByTaskId).toEqual({ t1: "chat-1" });
  });

  it("keeps an Ask turn in the ask fields and clears only text and steps", () => {
    expect(turnMirrorPatch(defaultRunState("p1"), { taskId: null, mode: "ask" }, view)).toMatchObject({
      askBusy: true,
      askStreamingText: "ciao",
    });
    expect(turnMirrorPatch(defaultRunState("p1"), { taskId: null, mode: "ask" }, null)).toEqual({
      askStreamingText: "",
      askThoughts: [],
    });
  });
});
