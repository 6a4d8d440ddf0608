import { describe, expect, it } from "vitest";
import {
  ANALYSIS_MODE,
  ASK_MODE,
  NO_FOLDER_MODE,
  PROTOTYPE_NO_FOLDER_MODE,
  RETRY_MODE,
  isPrototypeTurn,
  offersModel,
  systemPromptOf,
  turnMessageOf,
  type TurnContext,
} from "./runTurn";

const context = (request: Partial<TurnContext["request"]> = {}): TurnContext => ({
  agent: {
    id: "musa",
    name: "Musa",
    provider: "scripted",
    model: "scripted",
    capability_profile: null,
    quality_review_max_corrections: null,
    is_tobbin: false,
  },
  session: { id: "s", title: "Faro", host_user_id: "ann", analysis_id: "a", analysis_revision: 2, plan_version: null },
  request: { id: "m", body: "Idee?", purpose: "message", material_ids: [], sender_user_id: "ann", ...request },
  project: { id: "p", name: "Faro", description: null },
  runtimeUserId: "ann",
  instructions: "Sei Musa.",
  materials: [],
  votes: [],
  conversation: [],
  taskAgents: [],
  participants: [],
  knowledge: null,
});

const analysis = {
  filename: "analysis.md",
  revision: 3,
  content: "# Faro\n\n## Mappa\n\ntesto\n\n### Legenda\n\n## Tappe\n",
};

describe("the prompt of a creative-table turn", () => {
  it.each([
    ["a plain message", { body: "Idee per la serata?" }, false],
    ["a message that names a prototype in any language", { body: "Una MAQUETTE della mappa" }, true],
    ["materials the people chose", { body: "Guarda questi", material_scope: "selected" }, true],
    ["a summary never", { body: "prototipo", purpose: "task_summary" }, false],
  ])("%s: prototype turn %s", (_, request, expected) => {
    expect(isPrototypeTurn(context(request).request)).toBe(expected);
  });

  it("gives a prototype turn its mode, then the analysis, ask and retry texts in that order", () => {
    const prompt = systemPromptOf(
      context({ body: "Domanda sul prototipo · versione 1: perché?", reply_material_id: "x" }),
      false,
      "rete",
      analysis,
    );
    const order = [PROTOTYPE_NO_FOLDER_MODE, ANALYSIS_MODE, ASK_MODE, RETRY_MODE].map((text) => prompt.indexOf(text));
    expect(order.every((at) => at > 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    expect(systemPromptOf(context(), false, null)).toContain(NO_FOLDER_MODE);
  });

  it("names the analysis on disk with the refs of its sections", () => {
    const message = turnMessageOf(context({ body: "un prototipo" }), false, null, analysis);
    expect(message.analysisDocument).toEqual({
      filename: "analysis.md",
      revision: 3,
      onDisk: true,
      path: "analysis.md",
      sections: [
        { ref: "doc-1", title: "Mappa" },
        { ref: "doc-1.1", title: "Legenda" },
        { ref: "doc-2", title: "Tappe" },
      ],
    });
    expect(turnMessageOf(context(), false, null)).not.toHaveProperty("analysisDocument");
  });
});

describe("the model of a shared agent", () => {
  const catalog = (authenticated: boolean, available?: boolean) => ({
    available: true,
    providers: [
      {
        id: "cli",
        name: "CLI",
        authenticated,
        auth: {},
        models: [{ id: "m1", name: "M1", providerId: "cli", ...(available === undefined ? {} : { available }) }],
      },
    ],
  });
  it.each([
    ["a signed-in provider offering the model", catalog(true), "cli", "m1", true],
    ["a provider not signed in", catalog(false), "cli", "m1", false],
    ["a model marked unavailable", catalog(true, false), "cli", "m1", false],
    ["another model", catalog(true), "cli", "m2", false],
    ["a provider this computer lacks", catalog(true), "other", "m1", false],
  ])("%s", (_, given, provider, model, offered) => {
    expect(offersModel(given, provider, model)).toBe(offered);
  });
});
