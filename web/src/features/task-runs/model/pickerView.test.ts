import { describe, expect, it } from "vitest";
import type { AgentCatalog } from "@/features/agents";
import type { PickerRequest } from "./agentChoice";
import { pickerView } from "./pickerView";
import { testCatalog } from "./catalogFixture";

const catalog = testCatalog;

const agent = { id: "a1", name: "Dev", avatar: null, provider: "gemini", model: "pro" };
const bea = { id: "r1", label: "PC di Bea" };

function request(overrides: Partial<PickerRequest>): PickerRequest {
  return { agent, initial: null, reason: null, catalog, runners: [], provider: null, ...overrides };
}

describe("pickerView", () => {
  it.each([
    ["no-runtime with runners", { reason: "no-runtime", runners: [bea] }, /^Da qui non gira nulla: scegli/],
    ["pinned-offline with runners", { reason: "pinned-offline", runners: [bea] }, /è spento\. Scegli un altro/],
    ["pinned-offline without runners", { reason: "pinned-offline" }, /nessun altro computer è connesso/],
    [
      "no-runtime, nobody with the provider",
      { reason: "no-runtime", provider: "copilot" },
      /ha GitHub Copilot configurato/,
    ],
    ["no-runtime, nobody connected", { reason: "no-runtime" }, /Apri Plinthwick Office sul tuo PC/],
  ] as const)("is remote-only for %s, without a model selector", (_case, overrides, description) => {
    const view = pickerView(request(overrides as Partial<PickerRequest>));
    expect(view.remoteOnly).toBe(true);
    expect(view.title).toBe("Dove eseguo Dev?");
    expect(view.description).toMatch(description);
    expect(view.selectable).toEqual([]);
    expect(view.noSelectorNote).toBeNull();
  });

  it("names the personal choice's provider when it is missing, and selects the first available model", () => {
    const view = pickerView(
      request({
        reason: "provider-missing",
        initial: { provider: "gemini", model: "flash" },
        runners: [bea],
        provider: "gemini",
      }),
    );
    expect(view.title).toBe("Come eseguo Dev?");
    expect(view.description).toBe("Dev usa gemini/flash, ma quel provider non è configurato su questo computer.");
    expect(view.runnersHeading).toBe("Esegui sul computer di un collega");
    expect(view.selectable.map((provider) => provider.id)).toEqual(["codex"]);
    expect(view.initial).toEqual({ provider: "codex", model: "gpt" });
    expect(view.confirmLabel).toBe("Esegui qui");
  });

  it("tells that nobody has the provider when runners were expected for it", () => {
    const view = pickerView(request({ reason: "provider-missing", provider: "gemini" }));
    expect(view.runnersNote).toMatch(/^Nessuno ha Gemini configurato/);
  });

  it.each([
    ["an unavailable catalogue", { available: false, providers: [] }, /servizio degli agenti non è disponibile/],
    ["no usable provider", { available: true, providers: [catalog.providers[1]] }, /^Nessun provider autenticato/],
  ])("explains %s instead of a selector", (_case, noModels, note) => {
    const view = pickerView(request({ agent: null, reason: null, catalog: noModels as AgentCatalog }));
    expect(view.title).toBe("Come eseguo la task?");
    expect(view.noSelectorNote).toMatch(note);
    expect(view.confirmLabel).toBe("Salva");
  });
});
