import { describe, expect, it } from "vitest";
import type { AgentCatalog } from "@/features/agents";
import type { DesktopEnvStatus, MediaPermissions } from "@/features/environment";
import { setupReadiness } from "./setupReadiness";
import { appendLogLine, canLeaveStep, continueLabelKey, setupSteps } from "./setupSteps";

const STATUS: DesktopEnvStatus = {
  ready: true,
  os: "linux",
  git: { installed: true },
  node: { preference: "bundled", ready: true, bundled: { available: true }, system: { available: false } },
  docker: { installed: true, running: false },
};

const PERMISSIONS: MediaPermissions = { microphone: "granted", camera: "denied", screen: "on-demand" };

const catalog = (authenticated: boolean): AgentCatalog => ({
  available: true,
  providers: [{ id: "p", name: "P", authenticated, auth: {}, models: [] }],
});

describe("setup steps", () => {
  it("shows Docker only with a Docker record and agents only until completed once", () => {
    expect(setupSteps(STATUS, false)).toEqual(["git", "docker", "node", "permissions", "agents", "summary"]);
    expect(setupSteps({ ...STATUS, docker: undefined }, true)).toEqual(["git", "node", "permissions", "summary"]);
  });

  it("keeps the last 41 log lines", () => {
    let log: string[] = [];
    for (let line = 1; line <= 50; line += 1) log = appendLogLine(log, String(line));
    expect(log).toHaveLength(41);
    expect(log[0]).toBe("10");
    expect(log.at(-1)).toBe("50");
  });

  it("leaves the Node step only with a ready choice and nothing busy", () => {
    const noChoice = { ...STATUS, node: { ...STATUS.node, preference: null } };
    expect(canLeaveStep("node", noChoice, false)).toBe(false);
    expect(canLeaveStep("node", STATUS, false)).toBe(true);
    expect(canLeaveStep("git", { ...STATUS, git: { installed: false } }, false)).toBe(true);
    expect(canLeaveStep("git", STATUS, true)).toBe(false);
  });

  it.each([
    ["git", { ...STATUS, git: { installed: false } }, false, "desktop.setupLater"],
    ["git", STATUS, false, "common.continue"],
    ["docker", STATUS, false, "desktop.setupLater"],
    ["summary", STATUS, true, "desktop.enterOffice"],
  ] as const)("labels Continue on %s", (step, status, last, key) => {
    expect(continueLabelKey(step, status, last)).toBe(key);
  });
});

describe("setup readiness", () => {
  it("reads voice calls and sharing from microphone granted, camera denied, screen on demand", () => {
    const ready = setupReadiness(STATUS, PERMISSIONS, catalog(true), null);
    expect(ready).toMatchObject({ calls: true, video: false, sharing: true, local: true, localReason: "localReady" });
    expect(ready).toMatchObject({ team: false, teamReason: "missingDocker" });
  });

  it.each([
    ["node not ready", { ...STATUS, node: { ...STATUS.node, ready: false } }, catalog(true), null, "missingNode"],
    ["catalogue not loaded", STATUS, null, null, "checking"],
    ["catalogue failed", STATUS, null, "host gone", "agentsUnknown"],
    ["nobody signed in", STATUS, catalog(false), null, "missingAgent"],
  ] as const)("local reason: %s", (_, status, loaded, error, reason) => {
    expect(setupReadiness(status, PERMISSIONS, loaded, error).localReason).toBe(reason);
  });

  it("needs local agents before team runs even with Docker running", () => {
    const running = { ...STATUS, docker: { installed: true, running: true } };
    expect(setupReadiness(running, PERMISSIONS, catalog(false), null).teamReason).toBe("teamNeedsLocal");
    expect(setupReadiness(running, PERMISSIONS, catalog(true), null)).toMatchObject({
      team: true,
      teamReason: "teamReady",
    });
  });
});
