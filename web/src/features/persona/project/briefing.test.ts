import { describe, expect, it } from "vitest";
import { briefingReadFailed, briefingStateOf, type BriefingJob } from "./briefing";

const completed = (content: string, generatedAt = "2026-12-10T08:00:00Z"): BriefingJob => ({
  status: "completed",
  error: null,
  payload: {
    answer: { content, citations: [{ id: "task:1", title: "Fattura", href: "/projects/p?task=1" }, { id: 3 }] },
    generatedAt,
  },
});
const job = (status: string, error: string | null = null): BriefingJob => ({ status, error, payload: null });

describe("the project's briefing state", () => {
  it.each([
    ["no job yet: the first briefing is awaited", null, null, { briefing: null, updating: true, error: null }],
    [
      "a newer job running beside the completed one",
      job("running"),
      completed("Tutto bene"),
      { updating: true, error: null },
    ],
    ["a cancelled newest job still counts as updating", job("cancelled"), completed("Tutto bene"), { updating: true }],
    [
      "the newest failed after an earlier completed one",
      job("failed", "Modello assente"),
      completed("Tutto bene"),
      { updating: false, error: "Modello assente" },
    ],
    [
      "a failure without its text",
      job("failed"),
      null,
      { briefing: null, updating: false, error: "Resoconto del progetto non disponibile." },
    ],
    [
      "a completed job without an answer shows nothing",
      completed("  "),
      completed("  "),
      { briefing: null, updating: false },
    ],
  ])("%s", (_case, newest, done, expected) => {
    expect(briefingStateOf(newest, done)).toMatchObject(expected);
  });

  it("keeps the briefing's content, time and well-formed citations", () => {
    const { briefing } = briefingStateOf(job("failed", "x"), completed("Due task in ritardo"));
    expect(briefing).toEqual({
      content: "Due task in ritardo",
      citations: [{ id: "task:1", title: "Fattura", href: "/projects/p?task=1" }],
      generatedAt: "2026-12-10T08:00:00Z",
    });
  });

  it("a failed read keeps the briefing shown and stops updating", () => {
    const shown = briefingStateOf(job("running"), completed("Tutto bene"));
    expect(briefingReadFailed(shown, new Error("rete assente"))).toEqual({
      briefing: shown.briefing,
      updating: false,
      error: "rete assente",
    });
    expect(briefingReadFailed(shown, {}).error).toBe("Resoconto del progetto non disponibile.");
  });
});
