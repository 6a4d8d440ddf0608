import { afterEach, describe, expect, it, vi } from "vitest";
import type { AgentEvent } from "@/features/agents";
import { createAnswerStream, extractPartialAnswer } from "./answerStream";
import { lastUsed } from "./channels";
import {
  knowledgeSourceIds,
  mentionedSourceHashes,
  runOfficeJob,
  type OfficeJob,
  type OfficeJobServices,
} from "./officeJobs";

describe("extractPartialAnswer", () => {
  const cases: [string, string][] = [
    ['{"answer": "Ciao', "Ciao"],
    [' {\n "answer" :  "Riga\\nDue\\t\\"x\\" \\/ \\\\', 'Riga\nDue\t"x" / \\'],
    ['{"answer":"caff\\u00e8 fatto"', "caffè fatto"],
    // an escape cut short shows the text before it
    ['{"answer":"quasi\\', "quasi"],
    ['{"answer":"quasi\\u00', "quasi"],
    ['{"answer":"stop\\xqui', "stop"],
    // an unpaired high surrogate at the end is dropped
    ['{"answer":"faccina \\ud83d', "faccina "],
    ['{"answer":"faccina \\ud83d\\ude00', "faccina 😀"],
    ['{"answer":"chiuso" , "sourceIds": ["task:1"]}', "chiuso"],
    // the answer must lead
    ['{"sourceIds": [], "answer": "dopo"', ""],
    ["Testo libero", ""],
  ];
  it.each(cases)("%j", (raw, partial) => expect(extractPartialAnswer(raw)).toBe(partial));
});

describe("createAnswerStream", () => {
  afterEach(() => vi.useRealTimers());

  it("sends the first partial answer at once, then at most every 80 ms, and resets", () => {
    vi.useFakeTimers();
    const sent: string[] = [];
    const stream = createAnswerStream((text) => sent.push(text));
    const delta = (text: string): AgentEvent => ({ type: "text_delta", text });
    expect(stream.event({ type: "message_start" })).toBe(false);
    expect(stream.event(delta('{"ans'))).toBe(false);
    expect(stream.event(delta('wer": "Ci'))).toBe(true);
    stream.event(delta("ao"));
    stream.event(delta(" a"));
    expect(sent).toEqual(["", "Ci"]);
    vi.advanceTimersByTime(80);
    expect(sent).toEqual(["", "Ci", "Ciao a"]);
    stream.event(delta(" tutti"));
    stream.close();
    vi.advanceTimersByTime(200);
    expect(sent.at(-1)).toBe("");
    expect(sent).not.toContain("Ciao a tutti");
  });

  it("streams nothing for a text that does not start with the answer", () => {
    const sent: string[] = [];
    const stream = createAnswerStream((text) => sent.push(text));
    stream.event({ type: "text_delta", text: '{"sourceIds": [], "answer": "x"}' });
    expect(sent).toEqual([]);
  });
});

describe("sources of a job", () => {
  it("keeps the hashes of the sources the answer mentions, by full key or bare id", () => {
    const hashes = { "task:t1": "h1", "task:t2": "h2", "project:p1": "h3", "person:u1": "h4" };
    const answer = {
      answer: "Vedi [fonte: task:t1]",
      sourceIds: ["task:t1"],
      actions: [{ taskId: "t2", projectId: "p9" }],
    };
    expect(mentionedSourceHashes(answer, hashes)).toEqual({ "task:t1": "h1", "task:t2": "h2" });
  });

  it("lists knowledge ids in order of last reading, at most 200", () => {
    const ids = knowledgeSourceIds({
      projects: [{ sourceId: "project:p1" }, { sourceId: "noColon" }],
      tasks: [{ sourceId: "task:t1" }],
      sources: [{ id: "person:u1" }],
      missions: [{ id: "m1" }],
      members: [{ project_id: "p1", user_id: "u1" }],
    });
    expect(ids).toEqual(["task:t1", "mission:m1", "project:p1", "person:u1"]);
    expect(
      lastUsed(
        Array.from({ length: 250 }, (_, index) => `task:${index}`),
        200,
      )[0],
    ).toBe("task:50");
  });
});

const TASK_ID = "0b7e8a52-55a2-4a4e-9d54-1f2a3b4c5d6e";
const TASK = `task:${TASK_ID}`;
const PROJECT = "5c1d2e3f-4a5b-4c6d-8e7f-901234567890";
const job: OfficeJob = {
  id: "job-1",
  account_id: "acc",
  user_id: "user",
  project_id: "p1",
  lease_token: "lease",
  kind: "answer",
  payload: { question: "Come va?" },
};
const selection = { provider: "scripted", model: "m", agentId: "a", capabilityProfile: null, qualityReview: null };

function world(agent: OfficeJobServices["agentCall"], heartbeat: () => Promise<boolean> = async () => true) {
  const calls: (Record<string, unknown> & { action: string })[] = [];
  const outcomes: string[] = [];
  const sent: string[] = [];
  const services: OfficeJobServices = {
    officeAi: async <T>(request: Record<string, unknown> & { action: string }) => {
      calls.push(request);
      if (request.action === "heartbeat") return { active: await heartbeat() } as T;
      if (request.action === "context")
        return {
          knowledge: { tasks: [{ sourceId: TASK }] },
          instructions: "Rispondi in JSON",
          sourceHashes: { [TASK]: "h1", "task:t2": "h2" },
        } as T;
      return {} as T;
    },
    agentCall: agent,
    selection: async () => selection,
    learning: async () => undefined,
    timing: () => ({ duration: () => undefined, finish: (outcome) => void outcomes.push(outcome) }),
    answerChannel: () => ({ send: (text) => void sent.push(text), close: () => undefined }),
    memoryWriter: () => ({ read: () => undefined, close: () => undefined }),
    leasePeriodMs: 5,
  };
  const actions = () => calls.map((call) => call.action);
  return { services, calls, outcomes, sent, actions };
}

describe("runOfficeJob", () => {
  it("completes with the agent's text and only the hashes it mentions", async () => {
    const answer = JSON.stringify({ answer: `Bene [fonte: ${TASK}]`, sourceIds: [TASK], memories: [], actions: [] });
    const { services, calls, outcomes, sent, actions } = world(async (call, _signal, onEvent) => {
      expect(call.sessionKey).toBe("tobbin:job-1:lease");
      expect(call.message).toEqual({ request: job.payload, knowledge: { tasks: [{ sourceId: TASK }] } });
      onEvent({ type: "text_delta", text: answer });
      return answer;
    });
    await runOfficeJob(job, new AbortController().signal, selection, "task-tmp", services);
    expect(actions()).toEqual(["context", "complete"]);
    expect(calls[1]).toMatchObject({ answer, sourceHashes: { [TASK]: "h1" }, leaseToken: "lease" });
    expect(outcomes).toEqual(["completed"]);
    expect(sent).toEqual([`Bene [fonte: ${TASK}]`, ""]);
  });

  it("fails the job with the reason when the answer breaks the schema", async () => {
    const { services, calls, outcomes, actions } = world(async () => JSON.stringify({ answer: "" }));
    await runOfficeJob(job, new AbortController().signal, selection, null, services);
    expect(actions()).toEqual(["context", "fail"]);
    expect(String(calls[1].error).length).toBeGreaterThan(0);
    expect(outcomes).toEqual(["failed"]);
  });

  it("stops without a fail call when the lease is lost during the agent call", async () => {
    const { services, outcomes, actions } = world(
      (_call, signal) =>
        new Promise((_resolve, reject) =>
          signal.addEventListener("abort", () => reject(signal.reason), { once: true }),
        ),
      async () => false,
    );
    await runOfficeJob(job, new AbortController().signal, selection, null, services);
    expect(actions()).not.toContain("fail");
    expect(actions()).not.toContain("complete");
    expect(outcomes).toEqual(["cancelled"]);
  });

  describe("wakes the autonomy scheduler once the answer is stored", () => {
    const delegation = { type: "delegate", projectId: PROJECT, taskId: TASK_ID, instruction: "Firma." };
    it.each([
      ["a mission look that proposes actions", "mission", [delegation], true],
      ["a question's answer that proposes actions", "answer", [delegation], true],
      ["background work, even without actions", "autonomy", [], true],
      ["not a mission look that proposes nothing", "mission", [], false],
    ])("%s", async (_, kind, proposed, wakes) => {
      const answer = JSON.stringify({ answer: "Visto.", sourceIds: [], memories: [], actions: proposed });
      const { services, actions } = world(async () => answer);
      const woken: string[] = [];
      const wake = () => woken.push(String(actions().at(-1) ?? ""));
      window.addEventListener("plinthwick-autonomy-action-ready", wake);
      try {
        await runOfficeJob({ ...job, kind }, new AbortController().signal, selection, null, services);
      } finally {
        window.removeEventListener("plinthwick-autonomy-action-ready", wake);
      }
      expect(woken).toEqual(wakes ? ["complete"] : []);
    });
  });

  it("reports a failing heartbeat as the job's failure", async () => {
    const { services, calls, outcomes } = world(
      (_call, signal) =>
        new Promise((_resolve, reject) =>
          signal.addEventListener("abort", () => reject(signal.reason), { once: true }),
        ),
      async () => {
        throw new Error("rete assente");
      },
    );
    await runOfficeJob(job, new AbortController().signal, selection, null, services);
    expect(calls.find((call) => call.action === "fail")?.error).toBe("rete assente");
    expect(outcomes).toEqual(["failed"]);
  });
});
