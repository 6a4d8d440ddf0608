// The git workspace panel on a real repository through the browser road:
// the page's git wrappers post to "/__pi" on the web UI's server, which
// forwards to the agent host's HTTP program, which runs git here.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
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
  repo = await scratchRepository("plinthwick-git-panel-repo-");
  git = repo.git;
  await writeFile(path.join(repo.dir, "schema.sql"), "create table t (id int);\n-- note\nselect 1;\n");
  git("add", ".");
  git("commit", "-q", "-m", "First schema");
  git("checkout", "-q", "-b", "feature/notes");
  await writeFile(path.join(repo.dir, "schema.sql"), "create table t (id int);\n++ counter\nselect 1;\n");
  git("commit", "-q", "-am", "Counter instead of the note");
  git("checkout", "-q", "main");

  served = await serveWithAgentHost({ pageDir: path.join(E2E_DIR, "git-panel"), prefix: "plinthwick-git-panel-" });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
  await repo?.remove();
});

describe("the git workspace panel through the browser road", () => {
  it("lists a real repository's task branch and shows its diff side by side", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${served.pageUrl}?cwd=${encodeURIComponent(repo.dir)}`);
    const ready = page.getByRole("region", { name: "Pronte da unire" });
    const branch = ready.locator('li[data-branch="feature/notes"]');
    await branch.waitFor();
    assert.match(await branch.innerText(), /1 modifica pronta · parte da main/);

    await branch.getByRole("button", { name: "Vedi modifiche" }).click();
    const file = page.locator('section[data-path="schema.sql"]');
    await file.getByRole("table").waitFor();
    const changed = file.locator("tr", { hasText: "-- note" });
    assert.equal(await changed.count(), 1);
    assert.match(await changed.innerText(), /^2\s*-- note\s+2\s*\+\+ counter$/);
    assert.equal(await page.getByText("feature/notes · da main · 1 file · split view").count(), 1);
    await page.close();
  });
});
