import { describe, expect, it } from "vitest";
import { newChecklistItem } from "@/features/task-detail";
import {
  acceptPendingFiles,
  draftFingerprint,
  draftGate,
  draftGitFields,
  draftProblem,
  draftReviewContextOf,
  type GateInput,
  type TaskDraft,
} from "./draft";

const draft: TaskDraft = {
  name: "Carrello",
  description: "Riepilogo",
  review_checklist: [newChecklistItem("Totale corretto")],
  projectId: "p1",
  parentTaskId: null,
  personIds: [],
  agentIds: [],
};

describe("new task draft", () => {
  it.each<[string, Partial<TaskDraft>, boolean, string | null]>([
    ["a complete draft", {}, true, null],
    ["a blank title", { name: "  " }, false, "taskApproval.needTitle"],
    ["an empty check", { review_checklist: [newChecklistItem(" ")] }, false, "taskApproval.emptyCriteria"],
    ["no project where projects are offered", { projectId: null }, true, "tasks.chooseProject"],
    ["no project on a project's board", { projectId: null }, false, null],
  ])("%s", (_case, change, offered, expected) => {
    expect(draftProblem({ ...draft, ...change }, offered)).toBe(expected);
  });

  it("reads the rules wherever the backend puts them; a missing review flag follows approval", () => {
    expect(draftReviewContextOf({ state: { approval_required: false, ai_review_required: false } })).toEqual({
      aiReviewerId: null,
      approvalRequired: false,
      reviewRequired: false,
    });
    expect(draftReviewContextOf({ approval_required: false, policy: { ai_reviewer_id: "a1" } })).toEqual({
      aiReviewerId: "a1",
      approvalRequired: false,
      reviewRequired: false,
    });
    expect(draftReviewContextOf({})).toMatchObject({ approvalRequired: true, reviewRequired: true });
  });

  it("changes its fingerprint with the trimmed content or the reviewer only", () => {
    const base = draftFingerprint(draft, "a1", "/repo");
    expect(draftFingerprint({ ...draft, name: " Carrello " }, "a1", "/repo")).toBe(base);
    expect(draftFingerprint({ ...draft, description: "Altro" }, "a1", "/repo")).not.toBe(base);
    expect(draftFingerprint(draft, "a2", "/repo")).not.toBe(base);
  });

  it("keeps 20 of 25 dropped images and says why, skipping a file it refuses", () => {
    const image = () => new File(["x"], "foto.png", { type: "image/png" });
    const many = acceptPendingFiles(0, Array.from({ length: 25 }, image));
    expect(many.accepted).toHaveLength(20);
    expect(many.refusals.map((refusal) => refusal.key)).toEqual(["tasks.attachmentLimit"]);
    const mixed = acceptPendingFiles(19, [new File([], "vuoto.png", { type: "image/png" }), image()]);
    expect(mixed.accepted).toHaveLength(0);
    expect(mixed.refusals.map((refusal) => refusal.key)).toEqual([
      "tasks.attachmentLimit",
      "attachmentValidation.emptyFile",
    ]);
  });
});

describe("draft gate", () => {
  const rules = (reviewRequired: boolean, approvalRequired: boolean) => ({
    aiReviewerId: null,
    reviewRequired,
    approvalRequired,
  });
  const ready: GateInput = {
    context: rules(false, false),
    issues: [],
    reviewing: false,
    currentReview: false,
    agentsLoaded: true,
    reviewAvailable: true,
    reviewerKnown: true,
  };

  it.each<[string, Partial<GateInput>, ReturnType<typeof draftGate>]>([
    ["no rules: create at once", {}, { kind: "create", register: null }],
    ["while the rules load", { context: "loading" }, { kind: "wait", messages: ["taskApproval.loading"] }],
    ["rules unreadable", { context: "failed" }, { kind: "wait", messages: ["taskApproval.contextUnavailable"] }],
    [
      "approval needs the content",
      { context: rules(false, true), issues: ["taskApproval.needCriteria"] },
      { kind: "wait", messages: ["taskApproval.needCriteria"] },
    ],
    ["review only: review first", { context: rules(true, false) }, { kind: "review" }],
    [
      "review only, reviewed and unchanged",
      { context: rules(true, false), currentReview: true },
      { kind: "create", register: "finished" },
    ],
    [
      "review and approval: create, review later",
      { context: rules(true, true) },
      { kind: "create", register: "background" },
    ],
    [
      "review needs the desktop folder",
      { context: rules(true, false), reviewAvailable: false },
      { kind: "wait", messages: ["taskApproval.unavailable"] },
    ],
    [
      "review needs a known reviewer",
      { context: rules(true, true), reviewerKnown: false },
      { kind: "wait", messages: ["taskApproval.chooseReviewer"] },
    ],
    ["nothing while a review runs", { reviewing: true }, { kind: "wait", messages: [] }],
  ])("%s", (_case, change, expected) => {
    expect(draftGate({ ...ready, ...change })).toEqual(expected);
  });
});

describe("the new task's git", () => {
  const project = {
    id: "p1",
    account_id: "a1",
    name: "Negozio",
    git_enabled: true,
    git_primary_branch: "develop",
    git_conventions_enabled: false,
  };
  const option = (id: string, git_branch: string | null, git_base_branch: string | null) => ({
    id,
    name: id,
    task_number: 1,
    parent_task_id: null,
    status: "todo",
    git_branch,
    git_base_branch,
    git_head_commit: null,
  });
  const tasks = [option("branched", "feature/a-1", "main"), option("on-base", null, "release/2")];
  it.each([
    { case: "under a parent with a branch", project, parent: "branched", fields: [true, "feature/a-1"] },
    { case: "under a parent that works on a base", project, parent: "on-base", fields: [true, "release/2"] },
    { case: "without a parent", project, parent: null, fields: [true, "develop"] },
    {
      case: "in a project without git",
      project: { ...project, git_enabled: false },
      parent: "branched",
      fields: [false, null],
    },
    { case: "before the project is read", project: null, parent: "branched", fields: [false, null] },
  ])("$case", ({ project: shown, parent, fields: [create, base] }) => {
    expect(draftGitFields(shown, tasks, parent)).toEqual({ create_git_branch: create, git_base_branch: base });
  });
});
