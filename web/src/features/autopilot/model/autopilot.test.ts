import { describe, expect, it } from "vitest";
import {
  AUTONOMY_LEVEL_ACTIONS,
  DEFAULT_AUTONOMY_RULES,
  autonomyLevelOf,
  autopilotSaveProblem,
  initialTesterId,
  parseAutonomyRules,
  permissionSummary,
} from "./rules";
import { autopilotState } from "./workWindow";

describe("autopilot rules", () => {
  it("names the level the rules match, and custom once one kind differs", () => {
    expect(autonomyLevelOf(AUTONOMY_LEVEL_ACTIONS.advance)).toBe("advance");
    expect(autonomyLevelOf({ ...AUTONOMY_LEVEL_ACTIONS.advance, request: "prepare" })).toBe("custom");
    expect(autonomyLevelOf(parseAutonomyRules(null))).toBe("prepare");
  });

  it("reads a stored rule set, keeping the default for a kind missing or unknown", () => {
    expect(parseAutonomyRules({ delegate: "execute", mission: "always", extra: "x" })).toEqual({
      ...DEFAULT_AUTONOMY_RULES,
      delegate: "execute",
    });
  });

  it("sums up what autopilot does alone and what it asks first", () => {
    expect(permissionSummary({ ...DEFAULT_AUTONOMY_RULES, delegate: "execute", mission: "observe" })).toEqual({
      alone: ["autopilot.analysis", "autonomy.action_delegate", "autopilot.draftPlan", "autopilot.testChecklist"],
      askFirst: [
        "autonomy.action_create_task",
        "autonomy.action_assign_task",
        "autonomy.action_comment_task",
        "autonomy.action_request",
        "autopilot.finalApproval",
      ],
      notes: [],
    });
    expect(permissionSummary(AUTONOMY_LEVEL_ACTIONS.advise).notes).toEqual(["autopilot.observedOnly"]);
    expect(permissionSummary(AUTONOMY_LEVEL_ACTIONS.advance).notes).toEqual(["autopilot.dependencyHint"]);
  });

  const testers = [
    { id: "plain", name: "Scrittore", suggested: false, configured: true },
    { id: "bare", name: "QA", suggested: true, configured: false },
    { id: "qa", name: "Tester", suggested: true, configured: true },
  ];

  it("preselects the suggested configured tester only for a person without a stored row", () => {
    expect(initialTesterId(null, testers)).toBe("qa");
    expect(initialTesterId({ tester_agent_id: null }, testers)).toBeNull();
  });

  it.each([
    [
      "a person to create tasks alone",
      { rules: AUTONOMY_LEVEL_ACTIONS.advance, assigneeId: null },
      "autopilot.choosePerson",
    ],
    ["a tester to advance the project", { testerId: null }, "autopilot.chooseTester"],
    ["a tester with a model", { testerId: "bare" }, "autopilot.testerNeedsModel"],
    ["nothing once the tester has a model", { testerId: "qa" }, null],
    ["nothing while autopilot is off", { enabled: false, testerId: null }, null],
  ])("asks for %s before saving", (_, change, problem) => {
    const choice = {
      enabled: true,
      rules: AUTONOMY_LEVEL_ACTIONS.advance,
      assigneeId: "me",
      testerId: null as string | null,
      peopleIds: ["me"],
      testers,
      ...change,
    };
    expect(autopilotSaveProblem(choice)).toBe(problem);
  });
});

describe("autopilot state", () => {
  const night = { enabled: true, start_time: "22:00", end_time: "06:00", timezone: "Europe/Rome", weekdays: [1] };

  it.each([
    ["Monday 23:30", "2026-12-14T22:30:00Z", "active"],
    ["Tuesday 05:00", "2026-12-15T04:00:00Z", "active"],
    ["Monday 21:45", "2026-12-14T20:45:00Z", "preparing"],
    ["Monday 21:15", "2026-12-14T20:15:00Z", "outsideHours"],
    ["Tuesday 06:00", "2026-12-15T05:00:00Z", "outsideHours"],
    ["Tuesday 22:30", "2026-12-15T21:30:00Z", "outsideHours"],
  ])("a 22:00-06:00 Monday in Rome is at %s %s", (_, instant, state) => {
    expect(autopilotState(true, night, new Date(instant))).toBe(state);
  });

  it("is paused when off and waits for a schedule that is not on", () => {
    expect(autopilotState(false, night, new Date())).toBe("paused");
    expect(autopilotState(true, { ...night, enabled: false }, new Date())).toBe("needsSchedule");
    expect(autopilotState(true, null, new Date())).toBe("needsSchedule");
  });
});
