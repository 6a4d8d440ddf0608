import { describe, expect, it } from "vitest";
import type { AgentCatalog, AgentUserModel } from "@/features/agents";
import { agentsByRoom, visibleAgentStatuses, type AgentVisibilityInput } from "./floorAgents";

const catalog = (providers: Array<{ id: string; authenticated?: boolean; available?: boolean }>): AgentCatalog => ({
  available: true,
  providers: providers.map(({ id, authenticated = false, available = false }) => ({
    id,
    name: id,
    authenticated,
    auth: {},
    models: [{ id: "m", name: "m", providerId: id, available }],
  })),
});
const agent = (id: string, provider: string | null) => ({
  id,
  name: id,
  avatar: null,
  provider,
  model: provider && "m",
});
const binding = (agentId: string, userId: string, provider: string): AgentUserModel => ({
  agent_id: agentId,
  user_id: userId,
  provider,
  model: "m",
});
const base: AgentVisibilityInput = {
  userId: "me",
  catalog: null,
  computers: [],
  bindings: [],
  isUnavailable: () => false,
};

describe("which agents the floor shows", () => {
  it.each([
    [
      "this computer signed in to the agent's provider",
      { catalog: catalog([{ id: "p", authenticated: true }]) },
      "online",
    ],
    ["this computer without that provider", { catalog: catalog([{ id: "q", authenticated: true }]) }, undefined],
    ["this computer whose provider is not signed in", { catalog: catalog([{ id: "p" }]) }, undefined],
    ["a browser and no runner", {}, undefined],
    ["a colleague's runner offering the provider", { computers: [{ userId: "ann", providers: ["p"] }] }, "online"],
    [
      "a runner whose owner is unavailable",
      { computers: [{ userId: "ann", providers: ["p"] }], isUnavailable: (id: string) => id === "ann" },
      "unavailable",
    ],
    [
      "the owner's own binding to a provider the runner lacks",
      { computers: [{ userId: "ann", providers: ["p"] }], bindings: [binding("a", "ann", "q")] },
      undefined,
    ],
    [
      "the user's binding to a provider this computer offers",
      { catalog: catalog([{ id: "q", available: true }]), bindings: [binding("a", "me", "q")] },
      "online",
    ],
  ])("%s", (_, input, expected) => {
    expect(visibleAgentStatuses([agent("a", "p")], { ...base, ...input }).get("a")).toBe(expected);
  });

  it("shows an agent without provider wherever any provider is usable", () => {
    const shown = (input: Partial<AgentVisibilityInput>) =>
      visibleAgentStatuses([agent("a", null)], { ...base, ...input }).has("a");
    expect(shown({ catalog: catalog([{ id: "q", available: true }]) })).toBe(true);
    expect(shown({ catalog: catalog([{ id: "q" }]) })).toBe(false);
    expect(shown({ computers: [{ userId: "ann", providers: ["q"] }] })).toBe(true);
    expect(shown({ computers: [{ userId: "ann", providers: [] }] })).toBe(false);
  });
});

describe("the rooms of the agents", () => {
  it("puts each agent in the first room of its teams and team-less agents in the common room", () => {
    const rooms = [
      { id: "common", kind: "common", associated_team_ids: [] },
      { id: "lab", kind: "work", associated_team_ids: ["t1"] },
      { id: "office", kind: "work", associated_team_ids: ["t2", "t1"] },
    ];
    const teams = [
      { id: "t1", agent_ids: ["a1", "a2"] },
      { id: "t2", agent_ids: ["a2", "gone"] },
    ];
    const byRoom = agentsByRoom(rooms, teams, ["a1", "a2", "a3"]);
    expect(Object.fromEntries(byRoom)).toEqual({ lab: ["a1", "a2"], common: ["a3"] });
  });
});
