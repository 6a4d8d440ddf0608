import { describe, expect, it } from "vitest";
import { canRetryJob, lessonActions, pageOf, type ExtractionJob } from "./memory";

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

  it("offers confirm, archive and delete by the lesson's status", () => {
    expect(lessonActions({ status: "proposed" })).toEqual(["edit", "confirm", "archive"]);
    expect(lessonActions({ status: "confirmed" })).toEqual(["edit", "archive"]);
    expect(lessonActions({ status: "archived" })).toEqual(["edit", "confirm", "delete"]);
  });
});
