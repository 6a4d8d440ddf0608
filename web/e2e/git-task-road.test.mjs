// The product's main road on a real repository, the real backend and the
// agent host with its scripted agent: a task of the board gets its branch and
// worktree, the agent's work there is committed and recorded on the task with
// its diff stat, the workspace panel shows the diff a person reviews and
// merges it into the primary branch, and the backend holds the merge.
import assert from "node:assert/strict";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, createWorkingUser, signedInRest } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { scratchRepository } from "./scratchRepo.mjs";
import { eventually } from "./waitFor.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      {
        match: "aggiorna",
        steps: [
          { tool: "read_file", args: { path: "notes.txt" } },
          { tool: "write_file", args: { path: "notes.txt", content: "dopo\n" } },
          { final: "Fatto: notes.txt aggiornato." },
        ],
      },
    ],
  },
};

let served;
let browser;
let repo;
let person;
let place;

before(async () => {
  const backend = backendSettings();
  // The page talks to the suite's backend.
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  const email = `road-${Date.now().toString(36)}@example.test`;
  const password = "road-password";
  const account = await createWorkingUser(email, password, "Studio Road");
  const rest = await signedInRest(email, password);
  const projectId = await rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: account.id,
  });
  const task = await rest.rpc("create_task_atomic", {
    p_account_id: account.id,
    p_project_id: projectId,
    p_task_id: null,
    p_task_data: { name: "Aggiorna le note", status: "backlog" },
  });
  person = { email, password, rest };
  place = { accountId: account.id, projectId, taskId: task.id ?? task };

  repo = await scratchRepository("plinthwick-git-task-road-repo-");
  await writeFile(path.join(repo.dir, "notes.txt"), "prima\n");
  repo.git("add", ".");
  repo.git("commit", "-q", "-m", "Notes");

  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "git-task-road"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-git-task-road-",
  });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
  await repo?.remove();
});

const storedTask = async () =>
  (
    await person.rest.select(
      "tasks",
      `select=git_branch,git_base_branch,git_head_commit,git_changed_files,git_additions,git_deletions,git_merged_at&id=eq.${place.taskId}`,
    )
  )[0];

describe("a task along the main road", () => {
  it("goes from its card to a branch, an agent's commit, a reviewed diff and a merge into main", async () => {
    const page = await browser.context.newPage();
    const address = new URLSearchParams({ cwd: repo.dir, email: person.email, password: person.password, ...place });
    await page.goto(`${served.pageUrl}?${address}`);
    await page.getByRole("button", { name: "Avvia la task" }).click({ timeout: 30_000 });

    // The agent works in the task's own worktree, never in the person's folder.
    await page.getByTestId("stage").getByText("done").waitFor({ timeout: 60_000 });
    const worktree = await page.getByTestId("worktree").innerText();
    assert.notEqual(path.resolve(worktree), path.resolve(repo.dir));
    assert.equal(await page.getByTestId("reply").innerText(), "Fatto: notes.txt aggiornato.");

    const branch = `feature/aggiorna-le-note-${place.taskId.replaceAll("-", "").slice(0, 8)}`;
    const head = repo.git("rev-parse", branch);
    assert.equal(repo.git("log", "--format=%s", `main..${branch}`), "Aggiorna le note");
    assert.equal(repo.git("show", `${branch}:notes.txt`), "dopo");
    assert.equal(await readFile(path.join(repo.dir, "notes.txt"), "utf8"), "prima\n");
    assert.match(
      await page.getByRole("list", { name: "Commenti" }).innerText(),
      /Ho concluso il lavoro su “Aggiorna le note”\. È pronto per la tua verifica\.\s+Le modifiche della task sono state salvate\./,
    );

    // The backend holds the branch, its head and its diff stat.
    const recorded = await eventually(storedTask, (row) => row.git_additions !== null, "diff stat stored");
    assert.deepEqual(
      { ...recorded, git_changed_files: undefined },
      {
        git_branch: branch,
        git_base_branch: "main",
        git_head_commit: head,
        git_changed_files: undefined,
        git_additions: 1,
        git_deletions: 1,
        git_merged_at: null,
      },
    );
    const links = await person.rest.select("task_git_links", `select=branch&task_id=eq.${place.taskId}`);
    assert.deepEqual(links, [{ branch }]);

    // The person reviews the diff in the panel, then merges into main.
    await page.getByRole("button", { name: "Apri Plinthwick Tree" }).click();
    const row = page.getByRole("region", { name: "Pronte da unire" }).locator(`li[data-branch="${branch}"]`);
    await row.waitFor({ timeout: 30_000 });
    await row.getByRole("button", { name: "Vedi modifiche" }).click();
    const changed = page.locator('section[data-path="notes.txt"]').locator("tr", { hasText: "prima" });
    await changed.waitFor({ timeout: 30_000 });
    assert.match(await changed.innerText(), /^1\s*prima\s+1\s*dopo$/);
    await page.keyboard.press("Escape");
    await changed.waitFor({ state: "detached" });

    await row.getByRole("button", { name: "Unisci al progetto principale" }).click();
    await page.getByRole("button", { name: "Sì, unisci" }).click();
    await eventually(
      async () => repo.git("rev-parse", "main"),
      (main) => main === head,
      "main fast-forwarded to the task's head",
    );
    const merged = await eventually(storedTask, (stored) => stored.git_merged_at !== null, "merge recorded");
    assert.equal(merged.git_head_commit, head);
    await eventually(
      async () => repo.git("branch", "--list", branch),
      (listed) => listed === "",
      "merged task branch deleted",
    );
    await page.close();
  });
});
