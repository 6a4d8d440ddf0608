// A catalogue for the tests of the choice: Codex signed in with one model,
// Gemini neither signed in nor offering its model.
import type { AgentCatalog, AgentProvider } from "@/features/agents";

export const codexProvider: AgentProvider = {
  id: "codex",
  name: "Codex",
  authenticated: true,
  auth: {},
  models: [{ id: "gpt", name: "GPT", providerId: "codex" }],
};

export const geminiProvider: AgentProvider = {
  id: "gemini",
  name: "Gemini",
  authenticated: false,
  auth: {},
  models: [{ id: "pro", name: "Pro", providerId: "gemini", available: false }],
};

export const testCatalog: AgentCatalog = {
  available: true,
  defaultProvider: "codex",
  defaultModel: "gpt",
  providers: [codexProvider, geminiProvider],
};
