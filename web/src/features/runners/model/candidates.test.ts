import { describe, expect, it } from "vitest";
import { runnerCandidatesFrom, type CandidateInput } from "./candidates";
import type { DesktopRunnerEntry } from "./runners";

const ME = "u-me";
const BEA = "u-bea";
const CIRO = "u-ciro";

function runner(id: string, owner: string, providers: string[], extra: Partial<DesktopRunnerEntry> = {}) {
  return {
    id,
    user_id: owner,
    device_id: `device-${id}`,
    label: `PC ${id}`,
    platform: "Linux",
    last_seen: new Date().toISOString(),
    isolation: "container",
    providers,
    project_ids: ["p1"],
    shared_account_ids: ["acc"],
    owner_name: owner === BEA ? "Bea" : "Ciro",
    ...extra,
  } satisfies DesktopRunnerEntry;
}

const dev = { id: "a1", name: "Dev", provider: "codex", model: "gpt" };
const tester = { id: "a2", name: "Tester", provider: "gemini", model: "pro" };

function input(overrides: Partial<CandidateInput>): CandidateInput {
  return {
    userId: ME,
    projectId: "p1",
    agents: [dev],
    bindings: [],
    grantedOwnerIds: [BEA],
    runners: [],
    isThisDevice: (deviceId) => deviceId === "device-here",
    ownComputerName: "Il tuo computer",
    ...overrides,
  };
}

describe("runnerCandidatesFrom", () => {
  it("keeps only granted or own runners of the project, not this computer, that offer every agent's provider", () => {
    const runners = [
      runner("bea", BEA, ["codex", "gemini"]),
      runner("ciro", CIRO, ["codex", "gemini"]),
      runner("mine", ME, ["codex", "gemini"]),
      runner("here", ME, ["codex", "gemini"], { device_id: "device-here" }),
      runner("other-project", BEA, ["codex", "gemini"], { project_ids: ["p2"] }),
      runner("only-codex", BEA, ["codex"]),
    ];
    const found = runnerCandidatesFrom(input({ agents: [dev, tester], runners }));
    expect(found.provider).toBe("codex");
    expect(found.runners.map((entry) => [entry.id, entry.ownerName])).toEqual([
      ["bea", "Bea"],
      ["mine", "Il tuo computer"],
    ]);
  });

  it("checks each runner against the owner's own model choice and shows it", () => {
    const bindings = [
      { agent_id: "a1", user_id: BEA, provider: "claude-code", model: "opus" },
      { agent_id: "a1", user_id: ME, provider: "gemini", model: "pro" },
    ];
    const runners = [runner("bea-claude", BEA, ["claude-code"]), runner("bea-codex", BEA, ["codex"], { user_id: BEA })];
    const found = runnerCandidatesFrom(input({ bindings, runners }));
    // The provider sought is the user's own choice for the first agent.
    expect(found.provider).toBe("gemini");
    expect(found.runners.map((entry) => entry.id)).toEqual(["bea-claude"]);
    expect(found.runners[0].models).toEqual([{ agentName: "Dev", provider: "claude-code", model: "opus" }]);
  });

  it.each([
    ["the task's provider, trimmed", " gemini ", ["gem"]],
    ["any provider without one", null, ["gem", "cod"]],
  ])("without agents looks for %s", (_case, taskProvider, expected) => {
    const runners = [runner("gem", BEA, ["gemini"]), runner("cod", BEA, ["codex"]), runner("none", BEA, [])];
    const found = runnerCandidatesFrom(input({ agents: [], taskProvider, runners }));
    expect(found.runners.map((entry) => entry.id)).toEqual(expected);
  });

  it("offers nothing to a user who is not signed in", () => {
    expect(runnerCandidatesFrom(input({ userId: null, runners: [runner("bea", BEA, ["codex"])] })).runners).toEqual([]);
  });
});
