import { describe, expect, it } from "vitest";
import { canRetryJob, cohortCells, lessonActions, metricFigures, pageOf, type ExtractionJob } from "./memory";

const now = Date.parse("2026-12-16T10:00:00Z");
const job = (change: Partial<ExtractionJob>): ExtractionJob => ({
  id: "j",
  user_id: "me",
  task_id: null,
  extraction_status: "running",
  extraction_error: null,
  claimed_at: null,
  ...change,
});

describe("project memory", () => {
  it.each([
    ["running, claimed 4 minutes ago", job({ claimed_at: "2026-12-16T09:56:00Z" }), "me", false],
    ["running, claimed 6 minutes ago", job({ claimed_at: "2026-12-16T09:54:00Z" }), "me", true],
    ["running 6 minutes, another person's", job({ claimed_at: "2026-12-16T09:54:00Z" }), "you", false],
    ["failed", job({ extraction_status: "failed" }), "me", true],
    ["pending", job({ extraction_status: "pending" }), "me", false],
  ])("a job %s may be retried: %s", (_, entry, userId, expected) => {
    expect(canRetryJob(entry, userId, now)).toBe(expected);
  });

  it("shows a page and says more exist when the extra row came", () => {
    const rows = Array.from({ length: 51 }, (_, index) => index);
    expect(pageOf(rows, 50)).toMatchObject({ hasMore: true });
    expect(pageOf(rows, 50).rows).toHaveLength(50);
    expect(pageOf(rows.slice(0, 50), 50).hasMore).toBe(false);
  });

  it.each([
    [{ status: "proposed", kind: "lesson", skill_id: null }, ["edit", "confirm", "archive"]],
    [{ status: "confirmed", kind: "lesson", skill_id: null }, ["edit", "archive"]],
    [{ status: "confirmed", kind: "procedure", skill_id: null }, ["edit", "archive", "promote"]],
    [{ status: "confirmed", kind: "procedure", skill_id: "s" }, ["edit", "archive"]],
    [{ status: "proposed", kind: "procedure", skill_id: null }, ["edit", "confirm", "archive"]],
    [{ status: "archived", kind: "lesson", skill_id: null }, ["edit", "confirm", "delete"]],
  ] as const)("offers for %j: %j", (lesson, actions) => {
    expect(lessonActions(lesson)).toEqual(actions);
  });

  it("sums the results and writes a cohort's cells", () => {
    const metrics = {
      reviews: [
        { first_pass: true, attempts: 1 },
        { first_pass: false, attempts: 3 },
        { first_pass: false, attempts: 1 },
      ],
      reopened: 2,
      issues: ["Login"],
      runs: [],
    };
    expect(metricFigures(metrics)).toEqual({ firstPass: "1 / 3", moreRevisions: 1, reopened: 2, issues: 1 });
    const cohort = {
      week: "2026-12-14T00:00:00",
      agent_id: "0b4f5a1e-3c2d-4e5f-8a9b-0c1d2e3f4a5b",
      provider: "codex",
      model: "gpt",
      difficulty: "medium",
      memory_used: true,
      runs: 2,
      completed: 1,
      failed: 1,
      with_lessons: 2,
      duration_seconds: 39.6,
      tokens: 1000,
      usage_samples: 1,
    };
    const key = (text: string) => `<${text}>`;
    expect(cohortCells(cohort, key)).toEqual({
      week: "2026-12-14",
      agent: "codex / gpt · 0b4f5a1e",
      difficulty: "<projectMemory.difficulty_medium>",
      duration: "40s",
      tokens: "1000 (1/2)",
    });
    const bare = {
      ...cohort,
      agent_id: null,
      provider: null,
      model: null,
      difficulty: null,
      duration_seconds: null,
      tokens: null,
      usage_samples: 0,
    };
    expect(cohortCells(bare, key)).toMatchObject({ agent: "—", difficulty: "—", duration: "—", tokens: "— (0/2)" });
  });
});
