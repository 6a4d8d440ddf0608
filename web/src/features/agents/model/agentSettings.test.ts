import { describe, expect, it } from "vitest";
import type { AgentCatalog } from "../api";
import { mentionMarkup } from "@/features/tasks";
import { agentAvatarOrDefault, isValidUserAvatar, userUploadAvatar } from "./avatars";
import { compileCapabilityProfile } from "./capabilityCompiler";
import { normalizeCapabilityProfile, readCapabilityCheck } from "./capabilityProfile";
import {
  agentProviderFor,
  placeholderProviders,
  requireModelInCatalog,
  resolveAgentModel,
  runnerCanRunAgent,
} from "./modelResolution";
import { providerLabel } from "./providers";
import { qualityReviewSetting } from "./qualityReview";
import { mentionedAgents, rankAgentsForTask } from "./ranking";

const scores = {
  innovation: 50,
  technical_depth: 50,
  precision: 50,
  creativity: 50,
  standards_compliance: 50,
  autonomy: 50,
  risk_tolerance: 50,
  self_criticism: 50,
  collaboration: 50,
};

describe("capability profile", () => {
  it("stores version, fast_mode, then the parameters in their fixed order", () => {
    const profile = normalizeCapabilityProfile({ token_efficiency: 10, ...scores, fast_mode: 1, version: 1 });
    expect(Object.keys(profile)).toEqual(["version", "fast_mode", ...Object.keys(scores), "token_efficiency"]);
  });

  it.each([
    [null, "Capability profile: unsupported version or invalid object"],
    [{ ...scores, version: 2 }, "Capability profile: unsupported version or invalid object"],
    [
      { ...scores, version: 1, mood: 3 },
      "Capability profile: nine required parameters and optional token_efficiency, fast_mode",
    ],
    [
      { ...scores, version: 1, autonomy: undefined },
      "Capability profile: nine required parameters and optional token_efficiency, fast_mode",
    ],
    [{ ...scores, version: 1, fast_mode: 2 }, "Capability profile: fast_mode must be 0 or 1"],
    [{ ...scores, version: 1, precision: 100.5 }, "Capability profile: precision must be an integer between 0 and 100"],
    [
      { ...scores, version: 1, token_efficiency: 101 },
      "Capability profile: token_efficiency must be an integer between 0 and 100",
    ],
  ])("refuses %j", (profile, text) => {
    const input =
      profile && "autonomy" in profile && profile.autonomy === undefined ? withoutKey(profile, "autonomy") : profile;
    expect(() => normalizeCapabilityProfile(input)).toThrow(text);
  });

  it("reads a run's capability check, counting its reviews", () => {
    const check = readCapabilityCheck({
      capability: { status: "failed", reviews: [{ passed: true }, { passed: false, issues: ["x"] }] },
    });
    expect(check).toEqual({
      status: "failed",
      checks: 2,
      last: { passed: false, issues: ["x"], checks: [], unverified: [] },
    });
    expect(readCapabilityCheck(null).status).toBe("not_requested");
  });
});

function withoutKey(value: Record<string, unknown>, key: string) {
  const copy = { ...value };
  delete copy[key];
  return copy;
}

describe("compileCapabilityProfile", () => {
  it("uses the standard texts below token efficiency 34", () => {
    const compiled = compileCapabilityProfile(
      normalizeCapabilityProfile({ version: 1, ...scores, token_efficiency: 33 }),
    );
    const lines = compiled.instructions.split("\n");
    expect(lines[0]).toBe("AI Agent Capability Framework — behavioral preferences (not permissions).");
    expect(lines).toHaveLength(12);
    expect(lines[2]).toBe("innovation=50/100: Consider justified improvements alongside established approaches.");
    expect(lines[11]).toBe(
      "token_efficiency=33/100: Favor useful depth and completeness; allow necessary context and iterations.",
    );
    expect(compiled.efficiency).toEqual({ level: 33, compact: false, reuseContext: false });
    expect(compiled.compilerVersion).toBe(3);
  });

  it("uses the compact texts and the reuse line from 34", () => {
    const compiled = compileCapabilityProfile(
      normalizeCapabilityProfile({ version: 1, ...scores, innovation: 90, token_efficiency: 34 }),
    );
    const lines = compiled.instructions.split("\n");
    expect(lines[2]).toBe("innovation=90/100: Explore evidence-based innovations within requirements.");
    expect(lines.at(-1)).toBe(
      "Reuse valid tool evidence; batch supported reads; narrow fields/ranges. Recheck freshness/authorization. Never repeat completed mutations.",
    );
    expect(
      compileCapabilityProfile(normalizeCapabilityProfile({ version: 1, ...scores, token_efficiency: 67 })).efficiency
        ?.reuseContext,
    ).toBe(true);
  });

  it.each([
    [33, true],
    [34, false],
  ])("autonomy %i asks for confirmation: %s", (autonomy, confirm) => {
    const compiled = compileCapabilityProfile(normalizeCapabilityProfile({ version: 1, ...scores, autonomy }));
    expect(compiled.requireConfirmation).toBe(confirm);
    expect(compiled.efficiency).toBeNull();
    expect(compiled.instructions.split("\n")).toHaveLength(11);
  });
});

describe("quality review and labels", () => {
  it("takes 0, 1, 2 or nothing", () => {
    expect([null, 0, 2].map(qualityReviewSetting)).toEqual([null, { maxCorrections: 0 }, { maxCorrections: 2 }]);
    expect(() => qualityReviewSetting(3)).toThrow("Invalid agent quality review correction limit");
  });

  it("names providers and avatars", () => {
    expect([providerLabel("copilot"), providerLabel("local-llm")]).toEqual(["GitHub Copilot", "local-llm"]);
    expect(agentAvatarOrDefault("owl")).toBe("owl");
    expect(agentAvatarOrDefault("../x")).toBe("spark");
    const uid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    expect(agentAvatarOrDefault(`upload:${uid}/${uid}/${uid}.png`)).toBe(`upload:${uid}/${uid}/${uid}.png`);
    expect(isValidUserAvatar(userUploadAvatar(uid, "webp"))).toBe(true);
    expect(isValidUserAvatar("fern")).toBe(true);
  });
});

describe("model resolution", () => {
  const catalog: AgentCatalog = {
    available: true,
    providers: [
      {
        id: "codex",
        name: "Codex",
        authenticated: true,
        auth: {},
        models: [{ id: "gpt", name: "gpt", providerId: "codex" }],
      },
      {
        id: "gemini",
        name: "Gemini",
        authenticated: false,
        auth: {},
        models: [{ id: "pro", name: "pro", providerId: "gemini", available: false }],
      },
    ],
  };
  const agent = { provider: "codex", model: "gpt" };

  it.each([
    [
      "the user's binding wins",
      agent,
      { provider: "codex", model: "other" },
      catalog,
      { ok: true, source: "user", model: { provider: "codex", model: "other" } },
    ],
    [
      "a binding the catalogue lacks fails though the default would run",
      agent,
      { provider: "cursor", model: "x" },
      catalog,
      { ok: false, reason: "provider-missing" },
    ],
    [
      "a half binding falls back to the agent",
      agent,
      { provider: "gemini", model: " " },
      catalog,
      { ok: true, source: "default", model: agent },
    ],
    ["no model anywhere", { provider: "codex", model: "" }, null, catalog, { ok: false, reason: "unconfigured" }],
    [
      "an unusable provider",
      { provider: "gemini", model: "pro" },
      null,
      catalog,
      { ok: false, reason: "provider-missing" },
    ],
    [
      "no catalogue rules nothing out",
      { provider: "cursor", model: "x" },
      null,
      null,
      { ok: true, source: "default", model: { provider: "cursor", model: "x" } },
    ],
  ])("%s", (_case, own, binding, available, expected) => {
    expect(resolveAgentModel(own, binding, available)).toEqual(expected);
  });

  it("requires the catalogue to list the resolved model", () => {
    expect(requireModelInCatalog(resolveAgentModel(agent, null, catalog), catalog).ok).toBe(true);
    expect(
      requireModelInCatalog(resolveAgentModel(agent, { provider: "codex", model: "other" }, catalog), catalog),
    ).toEqual({
      ok: false,
      reason: "provider-missing",
    });
    expect(requireModelInCatalog(resolveAgentModel(agent, null, null), null).ok).toBe(false);
  });

  it("tells the provider an agent runs with and which runner can run it", () => {
    expect(agentProviderFor(agent, { provider: "gemini", model: "pro" })).toBe("gemini");
    expect(agentProviderFor({ provider: "codex", model: "" }, null)).toBe("");
    expect(runnerCanRunAgent({ project_ids: ["p1"], providers: ["codex"] }, "p1", "codex")).toBe(true);
    expect(runnerCanRunAgent({ project_ids: ["p1"], providers: ["codex"] }, "p2", "codex")).toBe(false);
    expect(
      placeholderProviders(["codex", "cursor", "cursor"], catalog).map((p) => [p.id, p.models.map((m) => m.id)]),
    ).toEqual([["cursor", ["default"]]]);
  });
});

describe("agent ranking", () => {
  const agents = [
    { id: "a", name: "Zeta", provider: "codex", model: "gpt", skills: [] },
    { id: "b", name: "Beta", skills: [{ id: "s1", name: "Database", slug: "db" }] },
    {
      id: "c",
      name: "Àlfa",
      skills: [{ id: "s2", name: "Frontend", description: "Componenti React per l'interfaccia" }],
    },
    { id: "d", name: "Alfa", provider: "codex", model: "gpt", skills: [] },
  ];

  it("scores skills of the task, skills matching its words and a configured model", () => {
    const ranked = rankAgentsForTask(agents, { name: "Nuova INTERFACCIA", description: "in React", skillIds: ["s1"] });
    // b: 5; c: 2 (words "interfaccia", "react"); a and d: 1, then by Italian name order.
    expect(ranked.map((agent) => agent.id)).toEqual(["b", "c", "d", "a"]);
  });

  it("leaves a single agent alone and finds mentioned ones", () => {
    expect(rankAgentsForTask([agents[0]], { name: "x" })).toEqual([agents[0]]);
    const id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const team = [{ id: id.toLowerCase() }, { id: "other" }];
    expect(mentionedAgents(team, `fallo tu ${mentionMarkup("Bot", id)}`)).toEqual([team[0]]);
    expect(mentionedAgents(team, "nessuno")).toEqual([]);
  });
});
