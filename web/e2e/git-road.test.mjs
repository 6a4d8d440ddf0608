// A folder's git tree and working snapshot read from a page through the
// browser road: the page's git wrappers post to "/__pi" on the web UI's
// server, which forwards to the agent host's HTTP program, which runs git on
// a real repository made here.
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { scratchRepository } from "./scratchRepo.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));

let served;
let browser;
let repo;
let git;

before(async () => {
  repo = await scratchRepository("plinthwick-git-road-repo-");
  git = repo.git;
  await writeFile(path.join(repo.dir, "schema.sql"), "create table t (id int);\n-- note\n");
  git("add", ".");
  git("commit", "-q", "-m", "First schema");
  git("checkout", "-q", "-b", "feature/notes");
  await mkdir(path.join(repo.dir, "docs"));
  await writeFile(path.join(repo.dir, "docs", "notes.md"), "# Notes\n");
  git("add", ".");
  git("commit", "-q", "-m", "Notes");
  git("checkout", "-q", "main");
  await writeFile(path.join(repo.dir, "schema.sql"), "create table t (id int);\n");
  await writeFile(path.join(repo.dir, "draft.txt"), "draft\n");

  served = await serveWithAgentHost({ pageDir: path.join(E2E_DIR, "git-road"), prefix: "plinthwick-git-road-" });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
  await repo?.remove();
});

async function openFor(cwd) {
  const page = await browser.context.newPage();
  await page.goto(`${served.pageUrl}?cwd=${encodeURIComponent(cwd)}`);
  return page;
}

async function shownJson(page, testId) {
  const text = await page.getByTestId(testId).innerText();
  return JSON.parse(text);
}

describe("git through the browser road", () => {
  it("reads the branch tree and the working snapshot of a real repository", async () => {
    const page = await openFor(repo.dir);
    await page.getByTestId("tree").waitFor();
    const tree = await shownJson(page, "tree");
    assert.equal(tree.current, "main");
    assert.equal(tree.hasRemote, false);
    const feature = tree.branches.find((row) => row.name === "feature/notes");
    assert.equal(feature?.sha, git("rev-parse", "feature/notes"));
    assert.equal(feature?.subject, "Notes");
    assert.ok(tree.defaultBranchCommits.includes(git("rev-parse", "main")));

    const snapshot = await shownJson(page, "snapshot");
    assert.equal(snapshot.head, git("rev-parse", "HEAD"));
    assert.equal(snapshot.branch, "main");
    const statuses = Object.fromEntries(snapshot.files.map((file) => [file.path, file.status.trim()]));
    assert.deepEqual(statuses, { "draft.txt": "??", "schema.sql": "M" });
    assert.match(snapshot.diff, /^--- note$/m);
    await page.close();
  });

  it("shows the host's refusal of a folder that is not a repository", async () => {
    const plain = await mkdtemp(path.join(tmpdir(), "plinthwick-git-road-plain-"));
    try {
      const page = await openFor(plain);
      await page.getByRole("alert").waitFor();
      assert.equal(await page.getByRole("alert").innerText(), `La cartella non è un repository Git: ${plain}`);
      await page.close();
    } finally {
      await rm(plain, { recursive: true, force: true });
    }
  });
});
