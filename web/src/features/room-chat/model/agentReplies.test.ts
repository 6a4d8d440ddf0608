import { describe, expect, it } from "vitest";
import { askRoomAgents, type AgentTurn, type AskDependencies, type RoomPerson, type TaskRequest } from "./agentReplies";
import type { ChatMessage } from "./chatStore";
import { displayTime } from "./speech";

const people: RoomPerson[] = [
  { id: "ada", name: "Ada", kind: "human" },
  { id: "bo", name: "Bo", kind: "human" },
  { id: "nova", name: "Nova", kind: "agent" },
  { id: "orso", name: "Orso", kind: "agent" },
];
const question: ChatMessage = { id: "m1", senderId: "ada", text: "Nova e Orso, novità?", at: 1000 };
const answerOf = (agentId: string, text: string) => JSON.stringify({ replies: [{ agentId, text }] });

type Script = {
  recipients: string[] | string;
  answers: Record<string, string>;
  effects?: Record<string, TaskRequest[]>;
};

// A room function that routes to the agents named and lends each its settings,
// and agent turns that answer from the script; the clock moves only by sleeping.
function harness(script: Script) {
  let clock = 50_000;
  const phases: string[] = [];
  const waits: number[] = [];
  const started: string[] = [];
  const deps: AskDependencies = {
    callFunction: async (body) => {
      phases.push(`${body.phase}:${(body.agentIds as string[]).join(",")}`);
      if (body.phase === "route")
        return { agentIds: (body.recipientIds as string[]).filter((id) => id !== "ada" && id !== "bo"), routing: {} };
      if (body.phase === "reply") {
        const [id] = body.agentIds as string[];
        return {
          agents: [{ id, provider: "scripted", model: "scripted", capability_profile: null }],
          instructions: "",
          sourceIds: [],
        };
      }
      return { verified: true };
    },
    runAgent: async (turn: AgentTurn, onEffects) => {
      if (!turn.agent)
        return typeof script.recipients === "string"
          ? script.recipients
          : JSON.stringify({ recipientIds: script.recipients });
      const requests = script.effects?.[turn.agent.id];
      if (requests) for (const request of requests) onEffects({ mutated: true, taskRequests: [request] });
      return script.answers[turn.agent.id];
    },
    startTaskRequest: async (request) => void started.push(request.id),
    now: () => clock,
    sleep: async (ms) => {
      waits.push(ms);
      clock += ms;
    },
  };
  const replies: ChatMessage[] = [];
  const errors: string[] = [];
  const thinking: string[] = [];
  const run = () =>
    askRoomAgents(
      {
        accountId: "acc",
        roomId: "room",
        selfId: "ada",
        people,
        messages: [question],
        reachedIds: ["bo"],
        turn: { lastAnswer: null },
      },
      deps,
      {
        thinking: (id, active) => thinking.push(`${active ? "+" : "-"}${id}`),
        reply: (message) => replies.push(message),
        error: (text) => errors.push(text),
      },
    );
  return { run, replies, errors, phases, waits, started, thinking };
}

describe("agents answering in a room chat", () => {
  it("answers nothing when the message is for a person", async () => {
    const room = harness({ recipients: ["bo"], answers: {} });
    await room.run();
    expect(room.replies).toEqual([]);
    expect(room.errors).toEqual([]);
    expect(room.phases).toEqual(["route:nova,orso"]);
  });

  it("lets the second agent answer only once the first answer has had its time", async () => {
    const room = harness({
      recipients: ["nova", "orso"],
      answers: { nova: answerOf("nova", "Tutto procede."), orso: answerOf("orso", "Anche qui.") },
    });
    await room.run();
    expect(room.replies.map((reply) => [reply.id, reply.senderId, reply.text])).toEqual([
      ["m1:nova", "nova", "Tutto procede."],
      ["m1:orso", "orso", "Anche qui."],
    ]);
    expect(room.waits).toEqual([displayTime("Tutto procede.")]);
    expect(room.thinking).toEqual(["+nova", "-nova", "+orso", "-orso"]);
    expect(room.phases).toEqual(["route:nova,orso", "reply:nova", "verify:nova", "reply:orso", "verify:orso"]);
  });

  it.each([
    ["an answer of 1001 characters", answerOf("nova", "x".repeat(1001))],
    ["an answer in another agent's name", answerOf("orso", "Ciao")],
    ["an answer with extra keys", JSON.stringify({ replies: [{ agentId: "nova", text: "Ciao" }], note: 1 })],
    ["an answer that is not JSON", "Ciao a tutti"],
  ])("rejects %s and still lets the next agent answer", async (_, bad) => {
    const room = harness({ recipients: ["nova", "orso"], answers: { nova: bad, orso: answerOf("orso", "Eccomi.") } });
    await room.run();
    expect(room.errors).toEqual(["Risposta dell’agente non valida."]);
    expect(room.replies.map((reply) => reply.senderId)).toEqual(["orso"]);
    expect(room.phases).not.toContain("verify:nova");
  });

  it.each([
    ["names someone outside the conversation", ["zed"]],
    ["is not the routing object", JSON.stringify({ recipientIds: ["nova"], reason: "x" })],
  ])("gives up when the routing %s", async (_, recipients) => {
    const room = harness({ recipients, answers: {} });
    await room.run();
    expect(room.errors).toEqual(["Destinatario non valido."]);
    expect(room.phases).toEqual([]);
  });

  it("starts a task request reported twice once, and refuses one of another agent", async () => {
    const own: TaskRequest = { id: "r1", agentId: "nova", projectId: "p", taskId: "t", instruction: "Fai" };
    const room = harness({
      recipients: ["nova", "orso"],
      answers: { nova: answerOf("nova", "Avvio."), orso: answerOf("orso", "Anch’io.") },
      effects: { nova: [own, own], orso: [{ ...own, id: "r2" }] },
    });
    await room.run();
    expect(room.started).toEqual(["r1"]);
    expect(room.errors).toEqual(["La richiesta operativa non appartiene all’agente destinatario."]);
    expect(room.replies.map((reply) => reply.senderId)).toEqual(["nova"]);
  });
});
