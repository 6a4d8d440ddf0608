// A card moved into a merge column of the board, in the desktop application,
// on real repositories, the real backend and the agent host's git: after the
// column's question the task's branch is merged into the column's target and
// the card stays there; a conflict leaves git as it was and sends the task to
// the error column with the conflict comment; a member without the right to
// merge into the primary branch is refused and the card stays where it was.
// On the real board, a card's menu opens its task's changes in the diff
// viewer; in the task editor the start branch is picked from the folder's
// tree and stored.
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
const REVIEW = "revisione";
const RELEASE = "rilascio";

let served;
let browser;
let owner;
let member;
let place;
const repos = [];

async function taskWithBranch(name, branchText, mainText) {
  const task = await newBranchTask(owner.rest, place, name, REVIEW);
  const repo = await repositoryForTask({
    rest: owner.rest,
    accountId: place.accountId,
    task,
    branchText,
    mainText,
    prefix: "plinthwick-git-column-road-repo-",
  });
  repos.push(repo);
  return { task, repo };
}

async function openBoard(person, repo, extra = {}) {
  const page = await browser.context.newPage();
  const address = new URLSearchParams({
    cwd: repo.dir,
    email: person.email,
    password: person.password,
    ...place,
    ...extra,
  });
  await page.goto(`${served.pageUrl}?${address}`);
  return page;
}

/** Moves the card into the merge column and answers the column's question with `answer`. */
async function moveIntoRelease(page, task, answer) {
  const card = page.getByRole("region", { name: "Revisione" }).locator(`li[data-task="${task.id}"]`);
  await card.getByRole("button", { name: "Sposta in Rilascio" }).click({ timeout: 30_000 });
  const question = page.getByRole("dialog", { name: "Eseguire l'azione della colonna?" });
  await question.waitFor({ timeout: 30_000 });
  assert.match(await question.innerText(), /Unire e cancellare il branch della task\?/);
  await question.getByRole("button", { name: answer }).click();
}

const storedTask = async (id) =>
  (
    await owner.rest.select(
      "tasks",
      `select=status,git_merged_at,git_head_commit,git_merged_source_commit,git_merged_target_branch&id=eq.${id}`,
    )
  )[0];
const commentsOf = async (id) =>
  (await owner.rest.select("task_comments", `select=content&task_id=eq.${id}&order=created_at`)).map(
    (row) => row.content,
  );

before(async () => {
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  ({ owner, member, place } = await mergeTeam("column"));
  await fetch(`${backend.url}/rest/v1/projects?id=eq.${place.projectId}`, {
    method: "PATCH",
    headers: owner.rest.headers,
    body: JSON.stringify({ git_enabled: true, git_primary_branch: "main" }),
  }).then((response) => assert.ok(response.ok, "git is on for the project"));
  await owner.rest.rpc("save_account_column", {
    p_account_id: place.accountId,
    p_column_id: null,
    p_key: RELEASE,
    p_title: "Rilascio",
    p_description: null,
    p_color: "#AABBCC",
    p_agent_role: "none",
    p_notify: false,
    p_on_enter_action: "merge",
    p_merge_target_branch: "main",
    p_merge_delete_source: true,
  });

  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "git-column-road"),
    prefix: "plinthwick-git-column-road-",
  });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
  for (const repo of repos) await repo.remove();
});

describe("a card moved into a merge column", () => {
  it("merges the task's branch into the column's target after the question, and the card stays there", async () => {
    const { task, repo } = await taskWithBranch("Aggiorna note", "dopo\n");
    const page = await openBoard(owner, repo);
    await moveIntoRelease(page, task, "Sì, unisci");

    await page.locator("[data-sonner-toast]", { hasText: "è stata unita in" }).waitFor({ timeout: 30_000 });
    assert.equal(repo.git("rev-parse", "main"), repo.head);
    assert.equal(repo.git("branch", "--list", task.branch), "", "the merged source branch is deleted");
    await page.getByRole("region", { name: "Rilascio" }).locator(`li[data-task="${task.id}"]`).waitFor();
    const stored = await eventually(
      () => storedTask(task.id),
      (row) => row.status === RELEASE,
      "the move is stored",
    );
    assert.notEqual(stored.git_merged_at, null);
    assert.equal(stored.git_head_commit, repo.head);
    assert.deepEqual([stored.git_merged_source_commit, stored.git_merged_target_branch], [repo.head, "main"]);
    assert.match((await commentsOf(task.id)).join("\n"), /^Unione:\n#\d+ Aggiorna note\n/);

    // back to review and into the merge column again: already delivered, moved without a question
    const release = page.getByRole("region", { name: "Rilascio" }).locator(`li[data-task="${task.id}"]`);
    await release.getByRole("button", { name: "Sposta in Revisione" }).click();
    await eventually(
      () => storedTask(task.id),
      (row) => row.status === REVIEW,
      "the card is back in review",
    );
    const before = gitState(repo);
    const review = page.getByRole("region", { name: "Revisione" }).locator(`li[data-task="${task.id}"]`);
    await review.getByRole("button", { name: "Sposta in Rilascio" }).click();
    await eventually(
      () => storedTask(task.id),
      (row) => row.status === RELEASE,
      "the second move is stored",
    );
    assert.equal(await page.getByRole("dialog", { name: "Eseguire l'azione della colonna?" }).count(), 0);
    assert.deepEqual(gitState(repo), before);
    await page.close();
  });

  it("moves the card without merging when the answer is Sposta", async () => {
    const { task, repo } = await taskWithBranch("Rivedi note", "rivisto\n");
    const before = gitState(repo);
    const page = await openBoard(owner, repo);
    await moveIntoRelease(page, task, "Sposta");

    await page.getByRole("region", { name: "Rilascio" }).locator(`li[data-task="${task.id}"]`).waitFor();
    await eventually(
      () => storedTask(task.id),
      (row) => row.status === RELEASE,
      "the move is stored",
    );
    assert.deepEqual(gitState(repo), before);
    assert.equal((await storedTask(task.id)).git_merged_at, null);
    await page.close();
  });

  it("on a conflict leaves git as it was and sends the task to the error column with the conflict comment", async () => {
    const { task, repo } = await taskWithBranch("Riscrivi note", "dal ramo\n", "dal principale\n");
    const before = gitState(repo);
    const page = await openBoard(owner, repo);
    await moveIntoRelease(page, task, "Sì, unisci");

    const notice = page.locator("[data-sonner-toast]", { hasText: "CONFLICT (content)" });
    await notice.waitFor({ timeout: 30_000 });
    await notice.getByRole("button", { name: "Risolvi conflitti" }).waitFor();
    assert.deepEqual(gitState(repo), before);
    const moved = await eventually(
      () => storedTask(task.id),
      (row) => row.status === "errore",
      "task in the error column",
    );
    assert.equal(moved.git_merged_at, null);
    assert.deepEqual(await commentsOf(task.id), ["C'è un conflitto Git verso `main`."]);
    await page.close();
  });

  it("refuses a member without the right to merge into the primary branch, and the card stays", async () => {
    const { task, repo } = await taskWithBranch("Correggi note", "corretto\n");
    const before = gitState(repo);
    const page = await openBoard(member, repo);
    await moveIntoRelease(page, task, "Sì, unisci");

    await page.locator("[data-sonner-toast]", { hasText: REFUSAL }).waitFor({ timeout: 30_000 });
    assert.deepEqual(gitState(repo), before);
    await page.getByRole("region", { name: "Revisione" }).locator(`li[data-task="${task.id}"]`).waitFor();
    const stored = await storedTask(task.id);
    assert.equal(stored.status, REVIEW);
    assert.equal(stored.git_merged_at, null);
    await page.close();
  });
});

/** Opens the card's menu until `check` holds of its item texts, and answers them. */
async function cardMenu(page, card, check, label) {
  return eventually(
    async () => {
      await card.click({ button: "right" });
      return page.evaluate(() => window.shownMenu());
    },
    check,
    label,
  );
}

const cardNamed = (page, name) => page.getByTestId("task-card").filter({ hasText: name });

describe("a task's git from its card and from its editor", () => {
  it("opens a card's changes from its menu in the diff viewer", async () => {
    const { task, repo } = await taskWithBranch("Leggi note", "letto\n");
    const page = await openBoard(owner, repo, { view: "board" });
    const card = cardNamed(page, "Leggi note");
    await card.waitFor({ timeout: 30_000 });
    // The entries come once the board knows the project's folder.
    const items = await cardMenu(
      page,
      card,
      (texts) => texts.includes("Vedi modifiche"),
      "the card offers its changes",
    );
    assert.ok(items.includes("Prova sul computer"));
    // The task's run sits beside its git entries, as its run button does beside its git buttons.
    assert.equal(items[items.indexOf("Prova sul computer") + 1], "Run");
    assert.equal(await page.evaluate(() => window.chooseMenuItem("Vedi modifiche")), true);

    const file = page.locator('section[data-path="notes.txt"]');
    await file.getByRole("table").waitFor({ timeout: 30_000 });
    assert.equal(await file.locator("tr", { hasText: "letto" }).count(), 1);
    await page.getByText(`${task.branch} · da main · 1 file · split view`).waitFor();

    // A task without a branch has nothing to show: its card's menu leaves the git entries out.
    await page.keyboard.press("Escape");
    await newBranchTask(owner.rest, place, "Senza ramo", REVIEW);
    await page.reload();
    const bare = cardNamed(page, "Senza ramo");
    await bare.waitFor({ timeout: 30_000 });
    await cardMenu(page, card, (texts) => texts.includes("Vedi modifiche"), "the branch's card offers its changes");
    const plain = await cardMenu(page, bare, (texts) => !texts.includes("Vedi modifiche"), "the bare card's menu");
    assert.ok(plain.length > 0 && !plain.includes("Prova sul computer") && !plain.includes("Run"));

    // Once tried, the branch's entry says it is on trial.
    await cardMenu(page, card, (texts) => texts.includes("Prova sul computer"), "the card offers its trial");
    assert.equal(await page.evaluate(() => window.chooseMenuItem("Prova sul computer")), true);
    await page.locator("[data-sonner-toast]", { hasText: "Versione di prova pronta" }).waitFor({ timeout: 30_000 });
    const tried = await cardMenu(page, card, (texts) => texts.includes("In prova"), "the card's branch is on trial");
    assert.ok(!tried.includes("Prova sul computer"));
    await page.close();
  });

  it("picks the start branch from the folder's tree in the task editor and stores it", async () => {
    const { task: source, repo } = await taskWithBranch("Base note", "base\n");
    const task = await newBranchTask(owner.rest, place, "Nuova pagina", REVIEW, { create_git_branch: true });
    // The branch the task's first run would create is not a start it can pick.
    repo.git("branch", task.branch);
    const page = await openBoard(owner, repo, { view: "editor", taskId: task.id });
    const editor = page.getByTestId("task-editor-dialog");
    // The field starts from the project's primary branch, shown by its name in the tree.
    const start = editor.getByRole("button", { name: "Task di partenza" });
    await editor.locator('button[data-branch="main"]', { hasText: "Progetto principale" }).waitFor({ timeout: 30_000 });
    await start.click();

    const picker = page.getByRole("dialog", { name: "Scegli il branch di partenza" });
    const list = picker.getByRole("listbox", { name: "Scegli il branch di partenza" });
    await list.locator(`li[data-branch="${source.branch}"]`).waitFor({ timeout: 30_000 });
    const offered = await list.getByRole("option").evaluateAll((rows) => rows.map((row) => row.dataset.branch));
    assert.deepEqual(offered.sort(), [source.branch, "main"]);
    await list.getByRole("option", { name: /Base note/ }).click();
    await picker.waitFor({ state: "detached" });
    await editor.locator(`button[data-branch="${source.branch}"]`, { hasText: "Base note" }).waitFor();

    await editor.getByRole("button", { name: "Salva" }).click();
    await eventually(
      async () => (await owner.rest.select("tasks", `select=git_base_branch&id=eq.${task.id}`))[0],
      (row) => row.git_base_branch === source.branch,
      "the start branch is stored",
    );
    await page.close();
  });
});
