import { describe, expect, it } from "vitest";
import { countDiffLines, parseUnifiedDiff } from "./unifiedDiff";
import { diffStatOf, fileChangeKind, taskBranchPair, taskDiffStat, taskDiffStatFields } from "./diffStat";

const lines = (...text: string[]) => text.join("\n");

const SQL_CHANGE = lines(
  "diff --git a/db/schema.sql b/db/schema.sql",
  "index 1111111..2222222 100644",
  "--- a/db/schema.sql",
  "+++ b/db/schema.sql",
  "@@ -1,3 +1,3 @@",
  " create table a (id int);",
  "-- note about a",
  "+++i;",
  " create table b (id int);",
);

describe("parseUnifiedDiff", () => {
  it("reads a removed '-- ' line and an added '++' line as content, keeping the file's path", () => {
    const [file] = parseUnifiedDiff(SQL_CHANGE);
    expect(file).toMatchObject({ path: "db/schema.sql", oldPath: "db/schema.sql", isRenamed: false, isNew: false });
    expect(file.hunks[0].rows).toEqual([
      {
        left: { number: 1, text: "create table a (id int);", kind: "context" },
        right: { number: 1, text: "create table a (id int);", kind: "context" },
      },
      { left: { number: 2, text: "- note about a", kind: "del" }, right: { number: 2, text: "++i;", kind: "add" } },
      {
        left: { number: 3, text: "create table b (id int);", kind: "context" },
        right: { number: 3, text: "create table b (id int);", kind: "context" },
      },
    ]);
    expect(countDiffLines(SQL_CHANGE)).toEqual({ additions: 1, deletions: 1 });
  });

  it("pairs a run of deletions with the following additions and skips no-newline markers", () => {
    const [file] = parseUnifiedDiff(
      lines(
        "diff --git a/x.txt b/x.txt",
        "--- a/x.txt",
        "+++ b/x.txt",
        "@@ -10,2 +10,1 @@ section",
        "-a",
        "-b",
        "\\ No newline at end of file",
        "+c",
        "\\ No newline at end of file",
      ),
    );
    expect(file.hunks[0]).toMatchObject({ header: "@@ -10,2 +10,1 @@ section", oldStart: 10, newStart: 10 });
    expect(file.hunks[0].rows).toEqual([
      { left: { number: 10, text: "a", kind: "del" }, right: { number: 10, text: "c", kind: "add" } },
      { left: { number: 11, text: "b", kind: "del" }, right: null },
    ]);
  });

  it("reads new, deleted, renamed and binary files and several hunks", () => {
    const files = parseUnifiedDiff(
      lines(
        "warning: ignored preamble",
        "diff --git a/new.md b/new.md",
        "new file mode 100644",
        "--- /dev/null",
        "+++ b/new.md",
        "@@ -0,0 +1 @@",
        "+hello",
        "diff --git a/old.md b/old.md",
        "--- a/old.md",
        "+++ /dev/null",
        "@@ -1 +0,0 @@",
        "-bye",
        "diff --git a/src/a.ts b/src/b.ts",
        "similarity index 90%",
        "rename from src/a.ts",
        "rename to src/b.ts",
        "@@ -1,2 +1,2 @@",
        "-x",
        "+y",
        " z",
        "@@ -20 +20 @@",
        "-p",
        "+q",
        "diff --git a/logo.png b/logo.png",
        "Binary files a/logo.png and b/logo.png differ",
        "",
      ).replace(/\n/g, "\r\n"),
    );
    expect(
      files.map(({ path, oldPath, isNew, isDeleted, isRenamed, isBinary }) => [
        path,
        oldPath,
        isNew,
        isDeleted,
        isRenamed,
        isBinary,
      ]),
    ).toEqual([
      ["new.md", "new.md", true, false, false, false],
      ["old.md", "old.md", false, true, false, false],
      ["src/b.ts", "src/a.ts", false, false, true, false],
      ["logo.png", "logo.png", false, false, false, true],
    ]);
    expect(files[2].hunks.map((hunk) => [hunk.oldStart, hunk.rows.length])).toEqual([
      [1, 2],
      [20, 1],
    ]);
    expect(files[3].hunks).toEqual([]);
  });

  it("gives nothing for a blank text and 'file' for an unreadable header", () => {
    expect(parseUnifiedDiff("  \n")).toEqual([]);
    expect(parseUnifiedDiff("diff --git weird")[0]).toMatchObject({ path: "file", oldPath: "" });
  });

  it("keeps a removed '--- ' line inside its hunk instead of reading a new old path", () => {
    const diff = lines(
      "diff --git a/notes.txt b/notes.txt",
      "--- a/notes.txt",
      "+++ b/notes.txt",
      "@@ -1,2 +1,1 @@",
      "--- signature",
      " keep",
    );
    const [file] = parseUnifiedDiff(diff);
    expect(file).toMatchObject({ path: "notes.txt", oldPath: "notes.txt", isRenamed: false });
    expect(file.hunks[0].rows[0].left).toEqual({ number: 1, text: "-- signature", kind: "del" });
    expect(countDiffLines(diff)).toEqual({ additions: 0, deletions: 1 });
  });
});

describe("diff stats", () => {
  it("counts a snapshot's files and lines, and gives nothing for a failed one", () => {
    expect(diffStatOf({ files: [{ path: "db/schema.sql", status: "M" }], diff: SQL_CHANGE })).toEqual({
      files: 1,
      additions: 1,
      deletions: 1,
    });
    expect(diffStatOf({ files: [], diff: "" })).toEqual({ files: 0, additions: 0, deletions: 0 });
    expect(diffStatOf({ files: [], diff: SQL_CHANGE, error: "boom" })).toBeNull();
  });

  it("reads stored values as whole non-negative numbers", () => {
    const stored = { git_changed_files: "12", git_additions: 3.9, git_deletions: -1 };
    expect(taskDiffStatFields(stored)).toEqual({ git_changed_files: 12, git_additions: 3, git_deletions: null });
    expect(taskDiffStat(stored)).toBeNull();
    expect(taskDiffStat({ git_changed_files: 1, git_additions: "0", git_deletions: 2 })).toEqual({
      files: 1,
      additions: 0,
      deletions: 2,
    });
    expect(
      taskDiffStat({ git_changed_files: [{ path: "a" }, { path: "b" }], git_additions: 4, git_deletions: 0 }),
    ).toEqual({
      files: 2,
      additions: 4,
      deletions: 0,
    });
    expect(taskDiffStatFields({ git_changed_files: "", git_additions: "x", git_deletions: Infinity })).toEqual({
      git_changed_files: null,
      git_additions: null,
      git_deletions: null,
    });
  });

  it.each([
    [{ isDeleted: true, isNew: true }, "deleted"],
    [{ isNew: true }, "added"],
    [{ isRenamed: true, status: "M" }, "renamed"],
    [{ status: "??" }, "added"],
    [{ status: " am " }, "added"],
    [{ status: "D" }, "deleted"],
    [{ status: "R100" }, "renamed"],
    [{ status: "M" }, "modified"],
  ])("change kind of %j is %s", (file, kind) => {
    expect(fileChangeKind(file)).toBe(kind);
  });

  it("pairs a task's branch with its base", () => {
    const task = { id: "1a2b3c4d", name: "Pagina", create_git_branch: true };
    expect(taskBranchPair(task)).toBeNull();
    expect(taskBranchPair(task, true)).toEqual({ taskId: "1a2b3c4d", branch: "feature/pagina-1a2b3c4d", base: "main" });
    expect(taskBranchPair({ ...task, git_branch: "main" })).toBeNull();
  });
});
