import { describe, expect, it } from "vitest";
import type { AgentCatalog } from "@/features/agents";
import { formatModelRef } from "./formatModelRef";

const catalog: AgentCatalog = {
  available: true,
  providers: [
    {
      id: "scripted",
      name: "Agente dimostrativo",
      authenticated: true,
      auth: {},
      models: [{ id: "scripted", name: "Script locale", providerId: "scripted" }],
    },
  ],
};

describe("formatModelRef", () => {
  it.each([
    [
      "the catalog's names",
      { provider: "scripted", model: "scripted" },
      catalog,
      "Agente dimostrativo · Script locale",
    ],
    [
      "a model the catalog lacks by its id",
      { provider: "scripted", model: "other" },
      catalog,
      "Agente dimostrativo · other",
    ],
    ["a known provider without a catalog", { provider: "claude-code", model: "sonnet" }, null, "Claude Code · sonnet"],
    ["an unknown provider as it is", { provider: " mine ", model: " m1 " }, null, "mine · m1"],
    ["nothing without a model", { provider: "codex", model: "" }, catalog, null],
    ["nothing without a provider", { provider: null, model: "m1" }, catalog, null],
  ])("shows %s", (_case, choice, given, shown) => {
    expect(formatModelRef(choice, given)).toBe(shown);
  });
});
