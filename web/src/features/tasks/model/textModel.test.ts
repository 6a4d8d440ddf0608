import { describe, expect, it } from "vitest";
import { activityEventText, type ActivityEvent } from "./activityText";
import { taskApprovalIssues } from "./approvalIssues";
import {
  attachmentRefusal,
  attachmentSlots,
  commentPhotoRefusal,
  formatFileSize,
  isMissingObjectError,
} from "./attachments";
import {
  commentContentForSave,
  findLinks,
  isBlankComment,
  mentionMarkup,
  mentionedUserIds,
  parseMentions,
} from "./mentions";
import { checkTagDraft, findTagByName } from "./tagRules";

const ID = "0f8fad5b-d9cb-469f-a165-70867728950e";

function uuid(n: number): string {
  return `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
}

describe("mentions", () => {
  it.each(["Anna [capo]", "a\\b", "Rossi]"])("reads back the name %s", (name) => {
    const [mention] = parseMentions(`ciao ${mentionMarkup(name, ID.toUpperCase())}!`);
    expect(mention).toMatchObject({ name, userId: ID });
  });

  it("collapses the name's spacing and lists at most 20 distinct ids", () => {
    expect(mentionMarkup("  Anna   Rossi ", ID)).toBe(`@[Anna Rossi](${ID})`);
    const text = Array.from({ length: 25 }, (_, n) => mentionMarkup(`p${n}`, uuid(n % 22))).join(" ");
    expect(mentionedUserIds(text)).toEqual(Array.from({ length: 20 }, (_, n) => uuid(n)));
  });

  it("ignores markup whose id is not a UUID", () => {
    expect(parseMentions("@[Anna](not-a-uuid)")).toEqual([]);
  });

  it("stores a photo-only comment as one zero-width space, which counts as blank", () => {
    expect(commentContentForSave(" \u200b ", 1)).toBe("\u200b");
    expect(commentContentForSave("", 0)).toBe("");
    expect(isBlankComment("\u200b")).toBe(true);
    expect(isBlankComment("ok")).toBe(false);
  });

  it("finds links without the sentence punctuation after them", () => {
    expect(findLinks('vedi (https://example.org/a?b=1), poi "http://x.it/p".').map((link) => link.url)).toEqual([
      "https://example.org/a?b=1",
      "http://x.it/p",
    ]);
    expect(findLinks("https://")).toEqual([]);
  });
});

describe("attachments", () => {
  it.each([
    [{ size: 0, type: "image/png" }, "attachmentValidation.emptyFile"],
    [{ size: 10 * 1024 * 1024 + 1, type: "image/png" }, "attachmentValidation.fileTooLarge"],
    [{ size: 10, type: "application/zip" }, "attachmentValidation.unsupportedType"],
    [{ size: 10 * 1024 * 1024, type: " IMAGE/PNG " }, null],
  ])("checks %j", (file, key) => {
    expect(attachmentRefusal(file)?.key ?? null).toBe(key);
  });

  it("takes only photos on comments and stops at 20 files a task", () => {
    expect(commentPhotoRefusal({ size: 5, type: "application/pdf" })?.key).toBe("attachmentValidation.photosOnly");
    expect(attachmentSlots(18, 2)).toEqual({ accepted: 2, refusal: null });
    expect(attachmentSlots(18, 3)).toEqual({
      accepted: 2,
      refusal: { key: "tasks.attachmentLimit", params: { count: 20 } },
    });
  });

  it("shows sizes in B, KB and MB and recognises a missing object", () => {
    expect([1023, 1024, 1536, 1024 * 1024 * 2.25].map(formatFileSize)).toEqual([
      "1023 B",
      "1.0 KB",
      "1.5 KB",
      "2.3 MB",
    ]);
    expect(isMissingObjectError("The resource Object Not Found")).toBe(true);
    expect(isMissingObjectError("permission denied")).toBe(false);
  });
});

describe("activityEventText", () => {
  const names = {
    person: (id: string | null | undefined) => ({ u1: "Anna", u2: "Bruno" })[id as "u1"],
    columnTitle: (key: string | null | undefined) => ({ todo: "Da fare" })[key as "todo"],
    projectName: (id: string | null | undefined) => ({ p1: "Alfa" })[id as "p1"],
  };
  const event = (
    event_type: string,
    before: object | null,
    after: object | null,
    actor: string | null = "u1",
  ): ActivityEvent => ({
    id: "e",
    event_type,
    actor_user_id: actor,
    before_data: before,
    after_data: after,
    created_at: "2026-01-01T00:00:00Z",
  });

  it.each([
    [event("review_completed", null, { decision: "manual" }), "activity.reviewApprovedManuallyBy", { actor: "Anna" }],
    [event("review_completed", null, {}, null), "activity.reviewCompletedBy", { actor: "Membro" }],
    [
      event("column_moved", { column_id: "todo" }, { column_id: "review" }),
      "activity.movedBy",
      { actor: "Anna", from: "Da fare", to: "review" },
    ],
    [event("column_moved", {}, null), "activity.movedBy", { actor: "Anna", from: "—", to: "—" }],
    [
      event("project_moved", { project_id: "p1" }, { project_id: "p9" }),
      "activity.transferredOther",
      { actor: "Anna" },
    ],
    [
      event("dates_changed", { start_date: "2026-01-01" }, { end_date: "2026-02-01" }),
      "activity.dates",
      { beforeStart: "2026-01-01", beforeEnd: "—", afterStart: "—", afterEnd: "2026-02-01" },
    ],
    [event("assignee_added", null, { user_id: "u2" }), "activity.assignedTo", { name: "Bruno" }],
    [event("assignee_removed", { user_id: "u2" }, null), "activity.unassigned", { name: "Bruno" }],
    [event("something_new", null, null), "activity.changedBy", { actor: "Anna" }],
  ])("tells %j", (row, key, params) => {
    expect(activityEventText(row, names, "Membro")).toEqual({ key, params });
  });
});

describe("taskApprovalIssues", () => {
  it.each([
    [{ description: " ", review_checklist: [] }, ["taskApproval.needDescription", "taskApproval.needCriteria"]],
    [{ description: "x", review_checklist: [{ text: "ok" }, { text: "  " }] }, ["taskApproval.emptyCriteria"]],
    [{ description: "x", review_checklist: [{ text: "ok" }] }, []],
  ])("finds %j lacking %j", (task, issues) => {
    expect(taskApprovalIssues(task)).toEqual(issues);
  });
});

describe("tags", () => {
  it("checks names and colours and finds a twin ignoring case and spacing", () => {
    expect(checkTagDraft({ name: "  Bug   fix ", color: "#AbCdEf" })).toEqual({
      ok: true,
      tag: { name: "Bug fix", color: "#AbCdEf" },
    });
    expect(checkTagDraft({ name: "x".repeat(41), color: "#abcdef" })).toEqual({ ok: false, error: "tags.nameLength" });
    expect(checkTagDraft({ name: "a", color: "red" })).toEqual({ ok: false, error: "tags.colorInvalid" });
    expect(findTagByName([{ id: 1, name: "Bug Fix" }], " bug  fix")).toEqual({ id: 1, name: "Bug Fix" });
  });
});
