import { describe, expect, it } from "vitest";
import { extractContributionDraft } from "./contributionDraft";
import { replyIntentOf } from "./replyIntent";
import { parseContribution, parseCreativeSummary, turnFailureText } from "./turnAnswer";

const M1 = "11111111-1111-4111-8111-111111111111";
const M2 = "22222222-2222-4222-8222-222222222222";
const OFF = "33333333-3333-4333-8333-333333333333";
const AGENT = "44444444-4444-4444-8444-444444444444";
const PROTO = "55555555-5555-4555-8555-555555555555";
const onTable = {
  materialIds: new Set([M1, M2, PROTO]),
  images: 0,
  agentId: AGENT,
  prototypes: new Map([[PROTO, { agentId: AGENT, version: 2 }]]),
};
const prototype = (extra: Record<string, unknown> = {}) => ({
  materialId: null,
  baseVersion: null,
  title: "Mappa",
  body: "",
  html: "<!doctype html><p>x</p>",
  ...extra,
});
const idea = (title = "Lanterne", imageIndex: number | null = null) => ({ kind: "idea", title, body: "", imageIndex });
const contribution = (extra: Record<string, unknown> = {}) =>
  JSON.stringify({ decision: "contribute", body: " Propongo ", votes: [], materials: [], ...extra });

describe("an agent's contribution", () => {
  it("is a pass or a trimmed contribution with its votes and materials", () => {
    expect(parseContribution('{"decision":"pass"}', onTable)).toEqual({ decision: "pass" });
    expect(
      parseContribution(contribution({ votes: [{ material_id: M1, value: 1 }], materials: [idea()] }), onTable),
    ).toEqual({
      decision: "contribute",
      body: "Propongo",
      votes: [{ material_id: M1, value: 1 }],
      materials: [idea()],
    });
  });

  it.each([
    ["text that is not JSON", "Ecco le mie idee", "L’agente non ha completato una risposta valida."],
    ["an unknown key", contribution({ extra: 1 }), "L’agente non ha completato una risposta valida."],
    ["a pass with a body", '{"decision":"pass","body":"x"}', "L’agente non ha completato una risposta valida."],
    ["an empty body", contribution({ body: "   " }), "L’agente non ha completato una risposta valida."],
    ["a title over 160", contribution({ materials: [idea("x".repeat(161))] }), "una risposta valida"],
    ["13 materials", contribution({ materials: Array(13).fill(idea()) }), "una risposta valida"],
    ["a vote of 2", contribution({ votes: [{ material_id: M1, value: 2 }] }), "una risposta valida"],
    [
      "a vote off the table",
      contribution({ votes: [{ material_id: OFF, value: 1 }] }),
      "materiale presente sul tavolo",
    ],
    [
      "two votes on one material",
      contribution({
        votes: [
          { material_id: M1, value: 1 },
          { material_id: M1, value: -1 },
        ],
      }),
      "materiale presente sul tavolo",
    ],
    ["an image not generated", contribution({ materials: [idea("a", 0)] }), "un’immagine che l’AI non ha prodotto"],
    ["four prototypes", contribution({ prototypes: Array(4).fill(prototype()) }), "una risposta valida"],
    ["a new prototype with a base version", contribution({ prototypes: [prototype({ baseVersion: 1 })] }), "valida"],
    [
      "an edit of an older version",
      contribution({ prototypes: [prototype({ materialId: PROTO, baseVersion: 1 })] }),
      "Il prototipo ha una nuova versione.",
    ],
    [
      "an edit of another agent's prototype",
      contribution({ prototypes: [prototype({ materialId: M1, baseVersion: 1 })] }),
      "Il prototipo ha una nuova versione.",
    ],
  ])("refuses %s", (_, text, message) => {
    expect(() => parseContribution(text, onTable)).toThrow(message);
  });

  it("counts materials, images no material uses and refuses more than 20", () => {
    // 12 materials, 12 images of which 4 used: 12 + 12 - 4 = 20.
    const materials = [...Array(8).fill(idea()), ...[0, 1, 2, 3].map((index) => idea("con immagine", index))];
    expect(() => parseContribution(contribution({ materials }), { ...onTable, images: 12 })).not.toThrow();
    // 12 materials, 12 images of which 3 used: 12 + 12 - 3 = 21.
    const twentyOne = [...Array(9).fill(idea()), ...[0, 1, 2].map((index) => idea("img", index))];
    expect(() => parseContribution(contribution({ materials: twentyOne }), { ...onTable, images: 12 })).toThrow(
      "supera i 20 materiali",
    );
    expect(() => parseContribution('{"decision":"pass"}', { ...onTable, images: 1 })).toThrow("immagini senza");
    // 10 materials, 12 images of which 4 used, 3 prototypes: 10 + 12 - 4 + 3 = 21.
    const withPrototypes = [...Array(6).fill(idea()), ...[0, 1, 2, 3].map((index) => idea("img", index))];
    const answer = contribution({ materials: withPrototypes, prototypes: Array(3).fill(prototype()) });
    expect(() => parseContribution(answer, { ...onTable, images: 12 })).toThrow("supera i 20 materiali");
    const edit = contribution({ prototypes: [prototype({ materialId: PROTO, baseVersion: 2 })] });
    expect(parseContribution(edit, onTable)).toMatchObject({ prototypes: [{ materialId: PROTO, baseVersion: 2 }] });
  });
});

describe("a summary", () => {
  const task = (extra: Record<string, unknown> = {}) => ({
    name: "Percorso",
    description: "Tappe",
    agent_ids: [],
    material_ids: [M1],
    ...extra,
  });
  const summary = (tasks: unknown[]) => JSON.stringify({ body: "Un percorso", tasks });
  const allowed = new Set([M1]);
  const agents = new Set([AGENT]);

  it("reads the JSON, also inside one code fence", () => {
    expect(parseCreativeSummary(summary([task()]), allowed, agents).tasks[0].name).toBe("Percorso");
    expect(parseCreativeSummary("```json\n" + summary([]) + "\n```", allowed, agents)).toEqual({
      body: "Un percorso",
      tasks: [],
    });
  });

  it.each([
    ["two tasks", summary([task(), task()]), "un riepilogo valido"],
    ["a task without materials", summary([task({ material_ids: [] })]), "un riepilogo valido"],
    ["a duplicated agent", summary([task({ agent_ids: [AGENT, AGENT] })]), "un riepilogo valido"],
    ["a material with more dislikes", summary([task({ material_ids: [M2] })]), "rimasti sul tavolo"],
    ["an agent outside the account", summary([task({ agent_ids: [OFF] })]), "agenti disponibili"],
  ])("refuses %s", (_, text, message) => {
    expect(() => parseCreativeSummary(text, allowed, agents)).toThrow(message);
  });
});

describe("the failure text of a turn", () => {
  it.each([
    [new Error("HTTP 429 from the provider"), "troppe richieste (429)"],
    [new Error("Too Many Requests"), "troppe richieste (429)"],
    [new Error("port 4290 closed"), "port 4290 closed"],
    [new Error(""), "L’agente non ha completato il contributo."],
    ["x", "L’agente non ha completato il contributo."],
  ])("of %s", (failure, text) => {
    expect(turnFailureText(failure)).toContain(text);
  });

  it("is cut to 2000 characters", () => {
    expect(turnFailureText(new Error("e".repeat(3000)))).toHaveLength(2000);
  });
});

describe("the draft shown while the agent writes", () => {
  it.each([
    ['{"decision":"contribute","body":"Ciao a tu', "Ciao a tu"],
    ['{"decision":"contribute","votes":[{"material_id":"x","value":1}],"body":"Ecco"', "Ecco"],
    ['{"decision":"contribute","body":"a\\nb\\u00e8', "a\nbè"],
    ['{"decision":"contribute","body":"a\\u00', "a"],
    ['{"decision":"contribute","body":"smile \\ud83d', "smile "],
    ['{"body":"Prima del","decision":"contri', ""],
    ['{"body":"Prima del","decision":"contribute"}', "Prima del"],
    ['{"body":"Prima del', ""],
    ['{"decision":"pass"}', ""],
    ['{"decision":"contri', ""],
    ['{"decision":"contribute","body":"bad \\q"', ""],
    ['[{"decision":"contribute"', ""],
    ['{"decision" "contribute","body":"x"', ""],
  ])("of %s is %j", (raw, draft) => {
    expect(extractContributionDraft(raw)).toBe(draft);
  });
});

describe("a question or a change request on a prototype", () => {
  it.each([
    ["an Italian question", "Domanda sul prototipo · versione 2: perché?", PROTO, "ask"],
    ["a German change request", "Änderung am Prototyp angefragt · Version 2: größer", PROTO, "edit"],
    ["the same words outside a card reply", "Domanda sul prototipo · versione 2: perché?", null, null],
    ["another reply to the card", "Mi piace la mappa", PROTO, null],
  ])("recognises %s", (_, body, replyMaterialId, intent) => {
    expect(replyIntentOf({ body, reply_material_id: replyMaterialId })).toBe(intent);
  });

  const full = contribution({
    votes: [{ material_id: OFF, value: 1 }],
    materials: [idea()],
    prototypes: [prototype({ materialId: PROTO, baseVersion: 2 }), prototype()],
  });
  it.each([
    ["a question publishes the body alone", "ask", PROTO, []],
    ["a change of the agent's own prototype keeps its new version only", "edit", PROTO, [PROTO]],
    ["a change of another's prototype publishes no version", "edit", M1, []],
  ] as const)("%s", (_, intent, materialId, kept) => {
    const answer = parseContribution(full, { ...onTable, reply: { intent, materialId } });
    expect(answer).toMatchObject({ decision: "contribute", body: "Propongo", votes: [], materials: [] });
    expect(answer.decision === "contribute" && answer.prototypes?.map((item) => item.materialId)).toEqual(kept);
  });
});
