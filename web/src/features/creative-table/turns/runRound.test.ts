import { afterEach, describe, expect, it, vi } from "vitest";
import { EMPTY_SNAPSHOT, type SessionSnapshot, type TableMessage } from "../model/sessionSnapshot";
import { createTurnProgressReporter } from "./progressReporter";
import { nextMessage, messageKey, seatsToRun } from "./roundPlan";
import { runCreativeTableRound, type RoundDependencies, type TurnResult } from "./runRound";

const message = (id: string, extra: Partial<TableMessage> = {}): TableMessage => ({
  id,
  sender_user_id: "bob",
  sender_name: "Bob",
  agent_id: null,
  source: "text",
  purpose: "message",
  body: "Idee?",
  material_ids: [],
  round_number: 1,
  created_at: "2026-12-17T10:00:00Z",
  ...extra,
});
const seat = (agent_id: string, runner_user_id = "ann", joined_at = "2026-12-17T09:00:00Z") => ({
  agent_id,
  runner_user_id,
  name: agent_id,
  avatar: "spark",
  is_tobbin: false,
  joined_at,
});
const table = (extra: Partial<SessionSnapshot> = {}): SessionSnapshot => ({
  ...EMPTY_SNAPSHOT,
  session: {
    id: "s",
    account_id: "a",
    project_id: "p",
    project_name: "P",
    host_user_id: "ann",
    title: "T",
    status: "active",
    round_number: 1,
    updated_at: "",
  },
  agents: [seat("musa"), seat("orso"), seat("bob-agent", "bob")],
  ...extra,
});
const turn = (message_id: string, agent_id: string, extra = {}) => ({
  message_id,
  agent_id,
  execution_id: `${message_id}-${agent_id}`,
  status: "failed",
  stage: "queued",
  error: "rete",
  ...extra,
});

describe("which message this computer answers", () => {
  const ids = (snapshot: SessionSnapshot, user = "ann", processed = new Set<string>()) =>
    nextMessage(snapshot, user, processed)?.id ?? null;

  it.each([
    ["a person's message of the round", table({ messages: [message("m")] }), "m"],
    [
      "nothing without a project",
      table({ messages: [message("m")], session: { ...table().session!, project_id: null } }),
      null,
    ],
    ["not a message of an earlier round", table({ messages: [message("m", { round_number: 0 })] }), null],
    ["not an agent's message", table({ messages: [message("m", { agent_id: "musa", source: "agent" })] }), null],
    ["not one a summary triggered", table({ messages: [message("m", { trigger_message_id: "x" })] }), null],
    [
      "the summary request before the messages",
      table({ messages: [message("m"), message("sum", { purpose: "task_summary", summary_agent_id: "musa" })] }),
      "sum",
    ],
    [
      "a summary request also after the end",
      table({
        messages: [message("sum", { purpose: "task_summary", summary_agent_id: "musa", round_number: 0 })],
        session: { ...table().session!, status: "ended" },
      }),
      "sum",
    ],
    [
      "nothing when every seat here has its turn",
      table({ messages: [message("m")], turns: [turn("m", "musa"), turn("m", "orso")] }),
      null,
    ],
    [
      "a message whose failed turn was retried",
      table({ messages: [message("m")], turns: [turn("m", "musa", { retry_requested: true }), turn("m", "orso")] }),
      "m",
    ],
    [
      "nothing for seats that joined after the message",
      table({ messages: [message("m")], agents: [seat("musa", "ann", "2026-12-17T11:00:00Z")] }),
      null,
    ],
  ])("%s", (_, snapshot, id) => {
    expect(ids(snapshot)).toBe(id);
  });

  it("skips a processed message until a retry gives it a new key", () => {
    const snapshot = table({ messages: [message("m")], turns: [turn("m", "musa"), turn("m", "orso")] });
    const processed = new Set([messageKey(table({ messages: [message("m")] }), message("m"))]);
    expect(ids(table({ messages: [message("m")] }), "ann", processed)).toBeNull();
    const retried = { ...snapshot, turns: [turn("m", "musa", { retry_requested: true }), turn("m", "orso")] };
    expect(ids(retried, "ann", processed)).toBe("m");
  });

  it("gives a summary only to its agent, and a prototype reply only to its author", () => {
    const snapshot = table({
      materials: [{ id: "proto", agent_id: "orso", prototype_version: 2 } as never],
    });
    const seats = (m: TableMessage) => seatsToRun(snapshot, m, "ann").map((s) => s.agent_id);
    expect(seats(message("sum", { purpose: "task_summary", summary_agent_id: "musa" }))).toEqual(["musa"]);
    expect(seats(message("r", { reply_material_id: "proto" }))).toEqual(["orso"]);
    expect(seats(message("m"))).toEqual(["musa", "orso"]);
  });
});

const result = (parts: Partial<TurnResult>): TurnResult => ({
  answer: null,
  summary: null,
  images: [],
  agentName: "Musa",
  verifyBeforePublish: null,
  ...parts,
});

function deps(overrides: Partial<RoundDependencies> = {}) {
  const calls: string[] = [];
  let ids = 0;
  const base: RoundDependencies = {
    claim: async (t) => (calls.push(`claim ${t.agentId}`), true),
    claimRetry: async (t, previous) => (calls.push(`retry ${t.agentId} after ${previous}`), true),
    progress: async (t, state) => (calls.push(`progress ${t.agentId} ${state.stage}`), true),
    finishTurn: async (t, body, materials, votes, error) => (
      calls.push(`finish ${t.agentId} ${JSON.stringify({ body, materials, votes, error })}`),
      true
    ),
    finishSummary: async (t, summary) => (calls.push(`summary ${t.agentId} ${summary.body}`), true),
    uploadPrototype: async (_, prototype, materialId) => {
      calls.push(`upload ${prototype.title} as ${materialId}`);
      return {
        id: `v-${materialId}`,
        material_id: materialId,
        base_version: prototype.baseVersion ?? 0,
        storage_path: `${materialId}.html`,
        byte_size: 9,
      };
    },
    removePrototypes: async (uploads) => void calls.push(`remove ${uploads.map((u) => u.storage_path).join(",")}`),
    uploadImage: async (_, materialId, image) => {
      calls.push(`image ${image.fileName} as ${materialId}`);
      return {
        image_storage_path: `${materialId}/proposal.png`,
        file_name: "proposal.png",
        content_type: image.mimeType,
        byte_size: 3,
      };
    },
    removeImages: async (paths) => void calls.push(`remove images ${paths.join(",")}`),
    finishPrototypeTurn: async (t, body, _m, _v, prototypes) => (
      calls.push(
        `prototypes ${t.agentId} ${body} ${prototypes.map((p) => `${p.material_id}@${p.base_version}:${p.title}`).join(",")}`,
      ),
      true
    ),
    runTurn: async () => result({ answer: { decision: "pass" } }),
    newId: () => `id${++ids}`,
    outcome: (agentId, outcome, error) => calls.push(`outcome ${agentId} ${outcome}${error ? ` ${error}` : ""}`),
    ...overrides,
  };
  return { calls, deps: base };
}

describe("a round on this computer", () => {
  afterEach(() => vi.useRealTimers());
  const snapshot = table({ messages: [message("m")], agents: [seat("musa")] });
  const run = (d: RoundDependencies, s = snapshot, limit?: number) =>
    runCreativeTableRound(s, s.messages[0], "ann", d, new AbortController().signal, limit);

  it("stores a pass as a finished turn with nothing in it", async () => {
    const { calls, deps: d } = deps();
    await run(d);
    expect(calls).toEqual([
      "claim musa",
      "progress musa queued",
      'finish musa {"body":null,"materials":[],"votes":[],"error":null}',
      "outcome musa passed",
    ]);
  });

  it("publishes a contribution with new material ids and without votes of 0", async () => {
    const { calls, deps: d } = deps({
      runTurn: async () =>
        result({
          answer: {
            decision: "contribute",
            body: "Ecco",
            votes: [
              { material_id: "x", value: 1 },
              { material_id: "y", value: 0 },
            ],
            materials: [{ kind: "idea", title: "Faro", body: "", imageIndex: null }],
          },
        }),
    });
    await run(d);
    expect(calls).toContain(
      'finish musa {"body":"Ecco","materials":[{"id":"id2","kind":"idea","title":"Faro","body":""}],"votes":[{"material_id":"x","value":1}],"error":null}',
    );
    expect(calls.at(-1)).toBe("outcome musa contributed");
  });

  const withPrototypes =
    (prototypes: Array<{ materialId: string | null; baseVersion: number | null; title: string }>) => async () =>
      result({
        answer: {
          decision: "contribute" as const,
          body: "Ecco il prototipo",
          votes: [],
          materials: [],
          prototypes: prototypes.map((p) => ({ ...p, body: "", html: "<!doctype html><p>x</p>" })),
        },
      });

  it("publishes prototypes as new cards or as the next version of the agent's own", async () => {
    const { calls, deps: d } = deps({
      runTurn: withPrototypes([
        { materialId: null, baseVersion: null, title: "Nuovo" },
        { materialId: "proto", baseVersion: 2, title: "Mappa" },
      ]),
    });
    await run(d);
    expect(calls).toContain("prototypes musa Ecco il prototipo id2@0:Nuovo,proto@2:Mappa");
    expect(calls.some((call) => call.startsWith("remove"))).toBe(false);
  });

  it.each([
    ["a failed upload removes the files already stored", "upload", ["remove id2.html"]],
    ["a failed store keeps them", "store", []],
  ])("%s", async (_, failing, removals) => {
    let uploads = 0;
    const base = deps().deps;
    const { calls, deps: d } = deps({
      runTurn: withPrototypes([
        { materialId: null, baseVersion: null, title: "Uno" },
        { materialId: null, baseVersion: null, title: "Due" },
      ]),
      ...(failing === "upload"
        ? {
            uploadPrototype: (turn, prototype, materialId) =>
              ++uploads > 1 ? Promise.reject(new Error("rete")) : base.uploadPrototype(turn, prototype, materialId),
          }
        : { finishPrototypeTurn: () => Promise.reject(new Error("rifiutato")) }),
    });
    await run(d);
    expect(calls.filter((call) => call.startsWith("remove "))).toEqual(removals);
    expect(calls.at(-1)).toMatch(/^outcome musa error/);
  });

  const image = (fileName: string) => ({ mimeType: "image/png" as const, data: "iVBO", fileName, prompt: "" });
  const withImages = (prototypeHtml: string | null) => async () =>
    result({
      answer: {
        decision: "contribute" as const,
        body: "Ecco le immagini",
        votes: [],
        materials: [{ kind: "proposal" as const, title: "Faro", body: "", imageIndex: 0 }],
        ...(prototypeHtml
          ? { prototypes: [{ materialId: null, baseVersion: null, title: "Mappa", body: "", html: prototypeHtml }] }
          : {}),
      },
      images: [image("a.png"), image("b.png"), image("c.png")],
    });

  it("stores each generated image with its material, and one no material or prototype uses as a proposal of its own", async () => {
    const stored: unknown[] = [];
    const uploaded: string[] = [];
    const { calls, deps: d } = deps({
      runTurn: withImages('<!doctype html><img src="prototype-image:1">'),
      uploadPrototype: async (_, prototype, materialId) => {
        uploaded.push(prototype.html);
        return { id: "v", material_id: materialId, base_version: 0, storage_path: "p.html", byte_size: 1 };
      },
      finishPrototypeTurn: async (_t, _b, materials) => (stored.push(...materials), true),
    });
    await run(d);
    expect(uploaded).toEqual(['<!doctype html><img src="data:image/png;base64,iVBO">']);
    expect(calls.filter((call) => call.startsWith("image "))).toEqual(["image a.png as id3", "image c.png as id4"]);
    expect(stored).toEqual([
      expect.objectContaining({ id: "id3", title: "Faro", image_storage_path: "id3/proposal.png" }),
      expect.objectContaining({ id: "id4", kind: "proposal", title: "Proposta di Musa", body: "" }),
    ]);
  });

  it("removes the images already stored when the turn fails before anything is published", async () => {
    let images = 0;
    const base = deps().deps;
    const { calls, deps: d } = deps({
      runTurn: withImages(null),
      uploadImage: (turn, materialId, generated) =>
        ++images > 1 ? Promise.reject(new Error("rete")) : base.uploadImage(turn, materialId, generated),
    });
    await run(d);
    expect(calls.filter((call) => call.startsWith("remove images"))).toEqual(["remove images id2/proposal.png"]);
    expect(calls.at(-1)).toBe("outcome musa error rete");
  });

  it("leaves a turn another computer claimed alone", async () => {
    const { calls, deps: d } = deps({ claim: async () => false });
    await run(d);
    expect(calls).toEqual([]);
  });

  it("stores a failure as the turn's error, a rate limit in its own words", async () => {
    const { calls, deps: d } = deps({
      runTurn: async () => {
        throw new Error("429 Too Many Requests");
      },
    });
    await run(d);
    const text =
      "Il servizio dell’agente ha rifiutato la richiesta per troppe richieste (429). Attendi prima di riprovare.";
    expect(calls.slice(-2)).toEqual([
      `finish musa ${JSON.stringify({ body: null, materials: [], votes: [], error: text })}`,
      `outcome musa error ${text}`,
    ]);
  });

  it("ends a turn past its time limit, aborting the agent", async () => {
    let aborted = false;
    const { calls, deps: d } = deps({
      runTurn: (_, options) => new Promise(() => options.signal.addEventListener("abort", () => (aborted = true))),
    });
    await run(d, snapshot, 20);
    expect(aborted).toBe(true);
    expect(calls.at(-1)).toBe("outcome musa error L’agente non ha completato il contributo.");
  });

  it("claims a retry with the failed execution and passes its error on", async () => {
    const previous: Array<string | null> = [];
    const retried = { ...snapshot, turns: [turn("m", "musa", { retry_requested: true })] };
    const { calls, deps: d } = deps({
      runTurn: async (_, options) => (previous.push(options.previousError), result({ answer: { decision: "pass" } })),
    });
    await run(d, retried);
    expect(calls[0]).toBe("retry musa after m-musa");
    expect(previous).toEqual(["rete"]);
  });

  it("stores a summary, and fails the round on a claim refused by the backend", async () => {
    const summaryTable = table({
      messages: [message("sum", { purpose: "task_summary", summary_agent_id: "musa" })],
      agents: [seat("musa")],
    });
    const { calls, deps: d } = deps({
      runTurn: async () => result({ summary: { body: "Sintesi", tasks: [] } }),
    });
    await run(d, summaryTable);
    expect(calls).toContain("summary musa Sintesi");
    const refused = deps({ claim: async () => Promise.reject(new Error("Sessione non disponibile.")) });
    await expect(run(refused.deps)).rejects.toThrow("Sessione non disponibile.");
    expect(refused.calls).toEqual(["outcome musa error Sessione non disponibile."]);
  });
});

describe("progress reports", () => {
  it("sends at most one state every 500 ms, the latest one, and stops after a refusal", async () => {
    vi.useFakeTimers();
    const sent: string[] = [];
    let answer = true;
    const reporter = createTurnProgressReporter(
      async (state) => (sent.push(`${state.stage}:${state.draftText}`), answer),
    );
    reporter.update({ stage: "queued", draftText: "" });
    reporter.update({ stage: "thinking", draftText: "" });
    reporter.update({ stage: "answering", draftText: "Ci" });
    reporter.update({ stage: "answering", draftText: "Ciao" });
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual(["queued:"]);
    await vi.advanceTimersByTimeAsync(500);
    expect(sent).toEqual(["queued:", "answering:Ciao"]);
    reporter.update({ stage: "answering", draftText: "Ciao" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(sent).toHaveLength(2);
    answer = false;
    reporter.update({ stage: "answering", draftText: "Ciao a" });
    await vi.advanceTimersByTimeAsync(500);
    reporter.update({ stage: "answering", draftText: "Ciao a tutti" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(sent).toEqual(["queued:", "answering:Ciao", "answering:Ciao a"]);
    reporter.close();
  });

  it("sends a report made at once after the send in flight and tells whether it was stored", async () => {
    const answers = [true, false];
    const sent: string[] = [];
    let release = () => {};
    const reporter = createTurnProgressReporter(async (state) => {
      sent.push(state.stage);
      if (sent.length === 1) await new Promise<void>((resolve) => (release = resolve));
      return answers[sent.length - 1] ?? true;
    });
    reporter.update({ stage: "queued", draftText: "" });
    const generating = reporter.reportNow({ stage: "generating", draftText: "Sto preparando" });
    await Promise.resolve();
    expect(sent).toEqual(["queued"]);
    release();
    expect(await generating).toBe(false);
    expect(sent).toEqual(["queued", "generating"]);
    // A refused report stops the turn's reports.
    expect(await reporter.reportNow({ stage: "answering", draftText: "x" })).toBe(false);
    reporter.update({ stage: "thinking", draftText: "" });
    expect(sent).toHaveLength(2);
  });
});
