import { describe, expect, it, vi } from "vitest";
import { normalizeCapabilityProfile } from "@/features/agents";
import { applyPreset, CAPABILITY_PRESETS, capabilityLevel, levelLabelKey, supportsFastMode } from "./capabilityPresets";
import { acceptedDescription, suggestAgentDescription, type SuggestionServices } from "./descriptionSuggestion";

describe("capability presets", () => {
  it("are valid stored profiles with all ten scores", () => {
    for (const preset of CAPABILITY_PRESETS) {
      expect(normalizeCapabilityProfile(preset.profile)).toEqual(preset.profile);
      expect(Object.keys(preset.profile)).toHaveLength(11);
    }
  });

  it("keep the fast mode the profile has, and add none", () => {
    const fast = { ...CAPABILITY_PRESETS[0].profile, fast_mode: 1 as const };
    const creative = applyPreset(fast, "Creative");
    expect(creative).toMatchObject({ innovation: 90, creativity: 95, token_efficiency: 40, fast_mode: 1 });
    expect("fast_mode" in applyPreset(null, "Creative")).toBe(false);
    // applying never changes the preset itself
    expect("fast_mode" in CAPABILITY_PRESETS[1].profile).toBe(false);
  });
});

describe("levels", () => {
  it.each([
    [0, 0],
    [33, 0],
    [34, 1],
    [66, 1],
    [67, 2],
    [100, 2],
  ])("%i is level %i", (value, level) => {
    expect(capabilityLevel(value)).toBe(level);
  });

  it("labels fast mode on and off", () => {
    expect([levelLabelKey("fast_mode", 1), levelLabelKey("fast_mode", 0), levelLabelKey("autonomy", 33)]).toEqual([
      "capabilities.fast_mode.on",
      "capabilities.fast_mode.off",
      "capabilities.autonomy.low",
    ]);
  });
});

describe("fast mode support", () => {
  it.each([
    ["codex", "anything", true],
    ["claude-code", "opus", true],
    ["claude-code", "claude-opus-4-8", true],
    ["claude-code", "claude-opus-4.8-preview", true],
    ["claude-code", "claude-opus-5", true],
    ["claude-code", "claude-opus-4", false],
    ["claude-code", "claude-opus-50", false],
    ["claude-code", "opus-fast", false],
    ["cursor", "composer-2.5", true],
    ["cursor", "claude-opus-5.1[fast]", true],
    ["cursor", "claude-opus-5-2", true],
    ["cursor", "claude-opus-5-beta", false],
    ["cursor", "composer-2", false],
    ["gemini", "opus", false],
  ])("%s %s: %s", (provider, model, expected) => {
    expect(supportsFastMode(provider, model)).toBe(expected);
  });
});

describe("description suggestion", () => {
  const catalog = {
    available: true,
    providers: [
      {
        id: "codex",
        name: "Codex",
        authenticated: true,
        auth: {},
        models: [
          { id: "gpt-5", name: "GPT-5", providerId: "codex" },
          { id: "old", name: "Old", providerId: "codex", available: false },
        ],
      },
    ],
  };
  const services = (answer: string): SuggestionServices => ({
    desktop: () => true,
    catalog: async () => catalog,
    runTurn: vi.fn(async () => answer),
  });
  const inputs = { name: " Ada ", provider: "codex", model: "gpt-5", skills: [], behavior: null, builtIn: false };

  it("accepts up to 500 characters, trimmed", () => {
    expect(acceptedDescription(`  ${"a".repeat(500)} `)).toHaveLength(500);
    expect(() => acceptedDescription("a".repeat(501))).toThrow("La descrizione suggerita non è valida: riprova.");
    expect(() => acceptedDescription("   ")).toThrow("La descrizione suggerita non è valida: riprova.");
  });

  it("asks the model as data, with tools and git off", async () => {
    const live = services(" Ada rivede il codice. ");
    await expect(suggestAgentDescription(inputs, new AbortController().signal, live)).resolves.toBe(
      "Ada rivede il codice.",
    );
    const [input] = vi.mocked(live.runTurn).mock.calls[0];
    expect(input).toMatchObject({ mode: "ask", gitEnabled: false, isolation: "light", mcpServers: [], skills: [] });
    expect(String(input.sessionKey)).toMatch(/^agent-description:[0-9a-f-]{36}$/);
    expect(JSON.parse(String(input.message))).toEqual({ name: "Ada", skills: [], behavior: null, builtInRole: null });
    expect(String(input.systemPrompt)).toMatch(/^Write a natural description .* in language it\.\n/);
  });

  it.each([
    [{ desktop: () => false }, inputs, "La descrizione suggerita richiede l’app desktop."],
    [{}, { ...inputs, model: " " }, "Scegli provider e modello per farti suggerire la descrizione."],
    [{}, { ...inputs, model: "old" }, "Questo modello non è disponibile su questo computer."],
  ])("is refused before any turn: %#", async (override, given, text) => {
    const live = { ...services("x"), ...override };
    await expect(suggestAgentDescription(given, new AbortController().signal, live)).rejects.toThrow(text);
    expect(live.runTurn).not.toHaveBeenCalled();
  });
});
