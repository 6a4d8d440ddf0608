import { describe, expect, it, vi } from "vitest";
import { newChecklistItem } from "../model/taskForm";
import { suggestReviewChecklist, withSuggestions, type SuggestServices } from "./suggestChecklist";

const catalog = {
  available: true,
  defaultProvider: "scripted",
  defaultModel: "m1",
  providers: [{ id: "scripted", name: "S", authenticated: true, auth: {}, models: [{ id: "m1", name: "M1" }] }],
};

function services(change: Partial<SuggestServices> = {}): SuggestServices {
  return {
    desktop: () => true,
    catalog: async () => catalog as never,
    runTurn: async () => JSON.stringify({ items: ["Il modulo invia", "Il modulo invia", "Errore visibile"] }),
    abort: async () => undefined,
    ...change,
  };
}

describe("suggestReviewChecklist", () => {
  it("asks the default model once and answers each check once, unticked", async () => {
    const runTurn = vi.fn(services().runTurn);
    const items = await suggestReviewChecklist(
      "Contatti",
      "Un modulo",
      false,
      new AbortController().signal,
      services({ runTurn }),
    );
    expect(items.map((item) => [item.text, item.checked])).toEqual([
      ["Il modulo invia", false],
      ["Errore visibile", false],
    ]);
    expect(runTurn.mock.calls[0][0]).toMatchObject({ mode: "ask", provider: "scripted", model: "m1", mcpServers: [] });
    expect(String(runTurn.mock.calls[0][0].sessionKey)).toMatch(/^task-review-checklist:/);
  });

  it.each([
    ["without a title", " ", {}, "Inserisci il titolo della task prima di suggerire la checklist."],
    [
      "outside the desktop application",
      "T",
      { desktop: () => false },
      "Collega il runtime AI per suggerire la checklist.",
    ],
    [
      "without a usable default model",
      "T",
      { catalog: async () => ({ ...catalog, defaultModel: "gone" }) as never },
      "Configura un modello AI disponibile per suggerire la checklist.",
    ],
    [
      "on an answer off the format",
      "T",
      { runTurn: async () => JSON.stringify({ items: [] }) },
      "La AI non ha restituito una checklist valida.",
    ],
  ])("refuses %s", async (_what, name, change, text) => {
    await expect(
      suggestReviewChecklist(name, "", false, new AbortController().signal, services(change)),
    ).rejects.toThrow(text);
  });
});

describe("withSuggestions", () => {
  it("adds only new texts and keeps at most 40 checks", () => {
    const present = Array.from({ length: 30 }, (_, index) => newChecklistItem(`Controllo ${index}`));
    const suggested = [
      newChecklistItem("Controllo 3"),
      ...Array.from({ length: 15 }, (_, index) => newChecklistItem(`Nuovo ${index}`)),
    ];
    const merged = withSuggestions(present, suggested);
    expect(merged).toHaveLength(40);
    expect(merged.slice(30).map((item) => item.text)).toEqual(
      Array.from({ length: 10 }, (_, index) => `Nuovo ${index}`),
    );
  });
});
