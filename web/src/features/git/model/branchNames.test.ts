import { describe, expect, it } from "vitest";
import {
  findTaskTreeBranch,
  isSameBranch,
  isValidBranchChars,
  isValidMergeTargetBranch,
  normalizeBranchName,
  parseConventionalTitle,
  taskBelongsToBranch,
  taskBranchName,
  taskCommitMessage,
} from "./branchNames";
import { parsePushedBranch } from "./pushedBranch";

const ID = "1a2b3c4d-9999-4000-8000-000000000000";

describe("task branch names", () => {
  it.each([
    ["fix(api)!: Corregge l’accesso", true, "fix/corregge-l-accesso-1a2b3c4d"],
    ["fix(api)!: Corregge l’accesso", false, "feature/fix-api-corregge-l-accesso-1a2b3c4d"],
    ["Aggiungi l’esportazione CSV", false, "feature/aggiungi-l-esportazione-csv-1a2b3c4d"],
    ["Aggiorna l'è Perché!", false, "feature/aggiorna-l-e-perche-1a2b3c4d"],
    ["fix(ui): Bottone rotto", true, "fix/bottone-rotto-1a2b3c4d"],
    ["fix: typo", false, "feature/fix-typo-1a2b3c4d"],
    ["fix: typo", true, "fix/typo-1a2b3c4d"],
    ["Nuova pagina", true, "feat/nuova-pagina-1a2b3c4d"],
    ["?!… —", false, "feature/task-1a2b3c4d"],
    ["Задача", false, "feature/task-1a2b3c4d"],
    // NFKD folds compatibility forms: the ligature and the full-width letters become plain ones.
    ["ﬁle ＡＢ Ñandú", false, "feature/file-ab-nandu-1a2b3c4d"],
  ])("%s (conventions %s) gives %s", (title, conventions, branch) => {
    expect(taskBranchName(ID, title, conventions)).toBe(branch);
  });

  it("cuts the slug to 40 characters after trimming, keeping a hyphen the cut leaves", () => {
    const long = taskBranchName(ID, "a".repeat(60));
    expect(long).toBe(`feature/${"a".repeat(40)}-1a2b3c4d`);
    const cutAfterHyphen = taskBranchName(ID, `${"b".repeat(39)} tail`);
    expect(cutAfterHyphen).toBe(`feature/${"b".repeat(39)}--1a2b3c4d`);
  });

  it("tells apart tasks whose titles collide by the id part, and survives an id without dashes", () => {
    const first = taskBranchName("aaaaaaaa-0000", "Stesso titolo");
    const second = taskBranchName("bbbbbbbb-0000", "Stesso titolo");
    expect(first).not.toBe(second);
    expect(taskBranchName("", "x")).toBe("feature/x-task");
    expect(taskBranchName("ab-cd", "x")).toBe("feature/x-abcd");
  });

  it("parses conventional titles and makes commit messages", () => {
    expect(parseConventionalTitle("refactor(core): Pulizia\r\n\r\nfinale")).toEqual({
      type: "refactor",
      description: "Pulizia finale",
      commit: "refactor(core): Pulizia finale",
    });
    expect(parseConventionalTitle("fix(): vuoto").type).toBe("feat");
    expect(parseConventionalTitle("fix:senza spazio").commit).toBe("feat: fix:senza spazio");
    expect(taskCommitMessage("fix: typo", false)).toBe("fix: typo");
    expect(taskCommitMessage("Nuova pagina", true)).toBe("feat: Nuova pagina");
  });
});

describe("branch comparison and attribution", () => {
  it("normalises one refs/heads/ and one origin/ prefix", () => {
    expect(normalizeBranchName(" refs/heads/origin/feature/x ")).toBe("feature/x");
    expect(normalizeBranchName(null)).toBe("");
    expect(isSameBranch("origin/main", "main")).toBe(true);
    expect(isSameBranch("", "")).toBe(false);
  });

  it("attributes task-style branches by the id part", () => {
    const task = { id: ID, name: "Qualcosa", git_branch: null };
    expect(taskBelongsToBranch(task, "origin/feature/x-1a2b3c4d")).toBe(true);
    expect(taskBelongsToBranch(task, "release/x-1a2b3c4d")).toBe(false);
    expect(taskBelongsToBranch({ ...task, git_branch: "release/x" }, "release/x")).toBe(true);
  });

  it("finds the task's branch among local branches before remote ones", () => {
    const task = { id: ID, name: "Qualcosa", git_branch: "feature/own" };
    const derived = taskBranchName(ID, "Qualcosa");
    const tree = {
      branches: [{ name: derived, merged: false }],
      remoteBranches: [{ name: "origin/feature/own", merged: true }],
    };
    expect(findTaskTreeBranch(task, tree)?.name).toBe(derived);
    expect(findTaskTreeBranch({ ...task, create_git_branch: false }, tree)?.name).toBe("origin/feature/own");
  });
});

describe("branch validation", () => {
  it.each([
    ["release/1.0", true],
    ["feature/a", true],
    ["main", true],
    ["feature/x.lock", false],
    ["-x", false],
    ["--force", false],
    ["origin/main", false],
    ["refs/heads/x", false],
    ["a..b", false],
    ["a//b", false],
    ["a/.b", false],
    ["a.", false],
    ["HEAD", false],
    ["a b", false],
    ["x".repeat(201), false],
  ])("merge target %s is valid: %s", (name, valid) => {
    expect(isValidMergeTargetBranch(name)).toBe(valid);
  });

  it.each([
    ["", true],
    ["  develop  ", true],
    ["release/2.x", true],
    ["-D", false],
    ["--force", false],
    ["a..b", false],
    ["HEAD", false],
    ["main.lock", false],
    ["a//b", false],
  ])("primary branch %j is valid: %s", (name, valid) => {
    expect(isValidBranchChars(name)).toBe(valid);
  });
});

describe("parsePushedBranch", () => {
  it.each([
    ["Branch `feature/a-1a2b3c4d` pushato su origin.", "feature/a-1a2b3c4d"],
    ["Branch `feature/b` pushed to origin", "feature/b"],
    ["  Branche ` feature/c ` poussée sur origin", "feature/c"],
    ["Branch `feature/d` nach origin gepusht.", "feature/d"],
    ["Rama `feature/e` enviada a origin", "feature/e"],
    ["Ho finito. Branch `feature/f` pushed to origin", null],
    ["Branch `` pushed to origin", null],
    ["nothing here", null],
  ])("%j gives %j", (text, branch) => {
    expect(parsePushedBranch(text)).toBe(branch);
  });

  it.each(["--upload-pack=touch /tmp/x", "-b", "a..b", "HEAD", "origin/main", "x y"])(
    "refuses a reported name that is not a plain branch: %j",
    (name) => {
      expect(parsePushedBranch(`Branch \`${name}\` pushed to origin`)).toBeNull();
    },
  );
});

describe("merged and missing task branches", () => {
  const task = { id: ID, name: "Qualcosa", git_branch: "feature/gone" };
  it("finds a branch missing only when nothing explains its absence", async () => {
    const { isBranchMissing, isTaskMerged } = await import("./mergedMarks");
    const tree = {
      branches: [{ name: "main" }],
      remoteBranches: [{ name: "origin/feature/other" }],
      defaultBranchCommits: ["c1"],
    };
    expect(isBranchMissing(task, tree)).toBe(true);
    expect(isBranchMissing({ ...task, git_branch: "feature/other" }, tree)).toBe(false);
    expect(isBranchMissing({ ...task, git_merged_at: "2026-01-01" }, tree)).toBe(false);
    expect(isTaskMerged({ ...task, git_head_commit: "c1" }, tree)).toBe(true);
    expect(isBranchMissing(task, null)).toBe(false);
    expect(isBranchMissing(task, { ...tree, remoteError: "fetch failed" })).toBe(false);
  });
});
