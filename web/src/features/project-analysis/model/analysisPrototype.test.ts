import { describe, expect, it } from "vitest";
import { cutTheme, prototypeAge, readRememberedTable, reusableTable } from "./analysisPrototype";

const ANALYSIS = { id: "a1", revision: 4 };

describe("the confirmed prototype's age", () => {
  it.each([
    [
      "confirmed on the current revision and plan",
      { analysis_id: "a1", analysis_revision: 4, plan_version: 2 },
      2,
      "current",
    ],
    [
      "confirmed before any plan, none yet",
      { analysis_id: "a1", analysis_revision: 4, plan_version: null },
      null,
      "current",
    ],
    ["on an older revision", { analysis_id: "a1", analysis_revision: 3, plan_version: 2 }, 2, "analysisNewer"],
    ["of another analysis", { analysis_id: "a0", analysis_revision: 9, plan_version: 2 }, 2, "analysisNewer"],
    [
      "made without an analysis",
      { analysis_id: null, analysis_revision: null, plan_version: null },
      null,
      "analysisNewer",
    ],
    ["before a newer plan version", { analysis_id: "a1", analysis_revision: 4, plan_version: 1 }, 2, "planNewer"],
    ["before the first plan", { analysis_id: "a1", analysis_revision: 4, plan_version: null }, 1, "planNewer"],
  ] as const)("%s", (_, prototype, planVersion, age) => {
    expect(prototypeAge(prototype, ANALYSIS, planVersion)).toBe(age);
  });
});

describe("the creative table of the prototype", () => {
  const target = { projectId: "p1", analysisId: "a1", analysisRevision: 4 };
  const remembered = { ...target, sessionId: "s1" };
  const open = { status: "active", project_id: "p1", analysis_id: "a1", analysis_revision: 4 };

  it.each([
    ["the same open table", remembered, open, "s1"],
    ["an ended table", remembered, { ...open, status: "ended" }, null],
    ["a table out of reach", remembered, null, null],
    ["a table of an older revision", { ...remembered, analysisRevision: 3 }, { ...open, analysis_revision: 3 }, null],
    ["a table moved to another project", remembered, { ...open, project_id: "p2" }, null],
    ["nothing remembered", null, open, null],
  ] as const)("reuses %s only when it fits", (_, kept, state, expected) => {
    expect(reusableTable(kept, target, state)).toBe(expected);
  });

  it("reads back only what it stored", () => {
    expect(readRememberedTable(JSON.stringify(remembered))).toEqual(remembered);
    expect(readRememberedTable("{not json")).toBeNull();
    expect(readRememberedTable(JSON.stringify({ sessionId: "s1" }))).toBeNull();
  });

  it("cuts a long theme to 150 characters ending in an ellipsis", () => {
    expect(cutTheme("  Prototipo di Sito  ")).toBe("Prototipo di Sito");
    const cut = cutTheme("x".repeat(200));
    expect([cut.length, cut.endsWith("…")]).toEqual([150, true]);
  });
});
