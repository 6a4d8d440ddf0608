// git's own words, from real repositories: a merge stopped by a conflict is
// one, any other failed merge (a branch named after conflicts included) is not.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { isMergeConflictError } from "./conflicts";

let dir = "";
const git = (...args: string[]) => execFileSync("git", args, { cwd: dir, encoding: "utf8" }).trim();
/** The failure git prints (both streams, as the agent host passes them on). */
function failureOf(...args: string[]): string {
  const run = spawnSync("git", args, { cwd: dir, encoding: "utf8", env: { ...process.env, LC_ALL: "C" } });
  expect(run.status).not.toBe(0);
  return `${run.stdout}\n${run.stderr}`.trim();
}

beforeAll(() => {
  dir = mkdtempSync(path.join(tmpdir(), "plinthwick-conflicts-"));
  git("init", "-q", "-b", "main");
  git("config", "user.name", "Ada");
  git("config", "user.email", "ada@example.org");
  writeFileSync(path.join(dir, "notes.txt"), "prima\n");
  git("add", ".");
  git("commit", "-q", "-m", "Inizio");
  git("checkout", "-q", "-b", "feature/conflict-notes-1a2b3c4d");
  writeFileSync(path.join(dir, "notes.txt"), "dalla task\n");
  git("commit", "-q", "-am", "Task");
  git("checkout", "-q", "main");
  writeFileSync(path.join(dir, "notes.txt"), "da main\n");
  git("commit", "-q", "-am", "Main");
});

afterAll(() => rmSync(dir, { recursive: true, force: true }));

describe("conflicts in git's own output", () => {
  it("recognises a merge stopped by a conflict, from the working tree and from merge-tree", () => {
    const merged = failureOf("merge", "--no-edit", "feature/conflict-notes-1a2b3c4d");
    expect(merged).toMatch(/CONFLICT \(content\)/);
    expect(isMergeConflictError(merged)).toBe(true);
    git("merge", "--abort");
    const tree = failureOf("merge-tree", "--write-tree", "--name-only", "main", "feature/conflict-notes-1a2b3c4d");
    expect(isMergeConflictError(new Error(tree))).toBe(true);
  });

  it("does not take another failure for a conflict because a branch is named after one", () => {
    const missing = failureOf("merge", "--no-edit", "feature/conflict-notes-ffffffff");
    expect(missing).toMatch(/conflict-notes-ffffffff/);
    expect(isMergeConflictError(missing)).toBe(false);
  });
});
