// The two ways a merge from the workspace panel does not happen, on real
// repositories, the real backend and the agent host's git: a conflict leaves
// git as it was, sends the task to the error column with the conflict
// comment and offers the agent the resolution; a member without the right to
// merge into the primary branch is refused by the backend before git runs.
// After a merge that happens, the panel still closes with its button and with
// Escape.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { gitState, mergeTeam, newBranchTask, repositoryForTask } from "./mergeFixture.mjs";
import { eventually } from "./waitFor.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const REFUSAL = "Non sei autorizzato a fare merge nel branch principale.";

let served;
let browser;
let owner;
let member;
let place;
const repos = [];

const newTask = (name) => newBranchTask(owner.rest, place, name, "backlog");

async function repositoryFor(task, branchText, mainText) {
  const repo = await repositoryForTask({
    rest: owner.rest,
    accountId: place.accountId,
    task,
    branchText,
    mainText,
    prefix: "plinthwick-git-merge-road-repo-",
  });
  repos.push(repo);
  return repo;
}

async function openPanel(person, repo) {
  const page = await browser.context.newPage();
  const address = new URLSearchParams({ cwd: repo.dir, email: person.email, password: person.password, ...place });
  await page.goto(`${served.pageUrl}?${address}`);
  return page;
}

async function mergeFromPanel(page, branch) {
  const row = page.getByRole("region", { name: "Pronte da unire" }).locator(`li[data-branch="${branch}"]`);
  await row.waitFor({ timeout: 30_000 });
  await row.getByRole("button", { name: "Unisci al progetto principale" }).click();
  await page.getByRole("button", { name: "Sì, unisci" }).click();
}

const storedTask = async (id) =>
  (await owner.rest.select("tasks", `select=status,git_merged_at,git_branch&id=eq.${id}`))[0];

before(async () => {
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  ({ owner, member, place } = await mergeTeam("merge"));

  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "git-merge-road"),
    prefix: "plinthwick-git-merge-road-",
  });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
  for (const repo of repos) await repo.remove();
});

describe("a merge from the workspace panel that does not happen", () => {
  it("on a conflict leaves git as it was, sends the task to the error column and offers the agent the resolution", async () => {
    const task = await newTask("Riscrivi note");
    const repo = await repositoryFor(task, "dal ramo\n", "dal principale\n");
    const before = gitState(repo);
    const [errorColumn] = await owner.rest.select(
      "account_columns",
      `select=key&account_id=eq.${place.accountId}&agent_role=eq.error`,
    );
    assert.ok(errorColumn, "the account has an error column");

    const page = await openPanel(owner, repo);
    await mergeFromPanel(page, task.branch);
    const notice = page.locator("[data-sonner-toast]", { hasText: "CONFLICT (content)" });
    await notice.waitFor({ timeout: 30_000 });
    assert.match(await notice.innerText(), /Automatic merge failed/);

    assert.deepEqual(gitState(repo), before);
    const moved = await eventually(
      () => storedTask(task.id),
      (stored) => stored.status === errorColumn.key,
      "task in the error column",
    );
    assert.equal(moved.git_merged_at, null);
    const comments = await owner.rest.select("task_comments", `select=content&task_id=eq.${task.id}`);
    assert.deepEqual(comments, [{ content: "C'è un conflitto Git verso `main`." }]);

    // The resolution path: the agent of the task gets the instruction to resolve it on its branch.
    await notice.getByRole("button", { name: "Risolvi conflitti" }).dispatchEvent("click");
    await page.getByTestId("resolution-instruction").waitFor({ timeout: 10_000 });
    assert.equal(await page.getByTestId("resolution-task").innerText(), "Riscrivi note");
    assert.equal(
      await page.getByTestId("resolution-instruction").innerText(),
      `Il merge dal branch \`${task.branch}\` verso \`main\` è fallito per conflitti Git. ` +
        "Risolvi i conflitti verso `main`: integra quel branch nel branch della task, " +
        "sistema tutti i file in conflitto e committa sul branch della task. " +
        "Non completare tu il merge sul branch di destinazione: lascia la task pronta per un nuovo merge senza conflitti.",
    );
    await page.close();
  });

  it("refuses a member without the right to merge into the primary branch, with the backend's text, before git runs", async () => {
    const task = await newTask("Aggiorna note");
    const repo = await repositoryFor(task, "dopo\n");
    const before = gitState(repo);

    const page = await openPanel(member, repo);
    await mergeFromPanel(page, task.branch);
    await page.locator("[data-sonner-toast]", { hasText: REFUSAL }).waitFor({ timeout: 30_000 });

    assert.deepEqual(gitState(repo), before);
    const stored = await storedTask(task.id);
    assert.equal(stored.git_merged_at, null);
    assert.equal(stored.git_branch, task.branch);
    await page.close();
  });
});

describe("a merge from the workspace panel that happens", () => {
  it("merges a ready branch, and the panel then closes with Escape and with its button", async () => {
    const task = await newTask("Chiudi il tree");
    const repo = await repositoryFor(task, "unito\n");
    const page = await openPanel(owner, repo);
    await mergeFromPanel(page, task.branch);
    await page.locator("[data-sonner-toast]", { hasText: "è stata unita in" }).waitFor({ timeout: 30_000 });
    assert.equal(repo.git("rev-parse", "main"), repo.head);

    const dialog = page.getByRole("dialog", { name: "Plinthwick Tree" });
    // Escape right after the merge, then the button once the panel is open again.
    for (const close of [
      () => page.keyboard.press("Escape"),
      () => dialog.getByRole("button", { name: "Chiudi", exact: true }).click(),
    ]) {
      await dialog.waitFor();
      await close();
      await dialog.waitFor({ state: "detached", timeout: 10_000 });
      await page.getByRole("button", { name: "Apri il tree" }).click();
    }
    await page.close();
  });
});
