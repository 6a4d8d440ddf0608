// This computer's task agent runs against one real backend and the agent
// host's scripted agent, through the browser road: a card moved into the
// run column runs in its own worktree and moves on to review, the project
// queue runs two to-do tasks one after the other, a queue run sent to a
// runner that never answers is settled failed, a late accept ignored, and a
// run whose agent host is killed ends failed with its worktree kept.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, newPerson as person } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { scratchRepository } from "./scratchRepo.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));

const SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      {
        match: "scrivi",
        steps: [{ tool: "write_file", args: { path: "notes.txt", content: "scritto\n" } }, { final: "Fatto." }],
      },
      {
        match: "resta a metà",
        steps: [
          { tool: "write_file", args: { path: "meta.txt", content: "a metà\n" } },
          { sleep: 120_000 },
          { final: "Mai." },
        ],
      },
    ],
  },
};

let served;
let browser;
let page;
let repo;
let place;

async function newTask(name, startDate, description = `scrivi le note per ${name}`) {
  const { rest } = place.ada;
  const task = await rest.rpc("create_task_atomic", {
    p_account_id: place.accountId,
    p_project_id: place.projectId,
    p_task_id: null,
    p_task_data: { name, description, status: "da_fare", start_date: startDate },
  });
  const id = task.id ?? task;
  await rest.rpc("set_task_agents", { p_account_id: place.accountId, p_task_id: id, p_agent_ids: [place.agentId] });
  return id;
}

const statusOf = async (id) => (await place.ada.rest.select("tasks", `select=status,git_branch&id=eq.${id}`))[0];

const shownErrors = () => page.getByRole("list", { name: "errors" }).locator("li").allInnerTexts();

async function settled() {
  await page
    .getByTestId("state")
    .filter({ hasText: /^(?!running$)\S/ })
    .waitFor({ timeout: 120_000 });
  return page.getByTestId("state").innerText();
}

async function press(button) {
  await page.getByRole("button", { name: button, exact: true }).click();
  const state = await settled();
  assert.deepEqual(await shownErrors(), [], "no run failed");
  return state;
}

// The worktree of the repository, besides its own folder, holding `file`.
function worktreeWith(file) {
  const listed = execFileSync("git", ["worktree", "list", "--porcelain"], { cwd: repo.dir, encoding: "utf8" });
  const folders = [...listed.matchAll(/^worktree (.+)$/gm)].map((match) => match[1]).filter((dir) => dir !== repo.dir);
  return folders.find((dir) => existsSync(path.join(dir, file))) ?? null;
}

async function until(check, what, ms = 60_000) {
  for (const deadline = Date.now() + ms; ;) {
    const value = await check();
    if (value) return value;
    assert.ok(Date.now() < deadline, `timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

before(async () => {
  const backend = backendSettings();
  // The page talks to the suite's backend.
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  repo = await scratchRepository("plinthwick-task-runs-repo-");
  await writeFile(path.join(repo.dir, "README.md"), "Sito\n");
  repo.git("add", ".");
  repo.git("commit", "-q", "-m", "Inizio");

  const ada = await person("ada");
  const bea = await person("bea");
  const accountId = ada.account.id;
  const invite = await ada.rest.rpc("create_account_invite", { p_email: bea.email, p_role: "member" });
  await bea.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
  await bea.rest.rpc("switch_account", { p_account_id: accountId });
  const projectId = await ada.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: accountId,
  });
  await ada.rest.rpc("add_project_member", { p_project_id: projectId, p_user_id: bea.id });
  await fetch(`${process.env.PLINTHWICK_BACKEND_URL}/rest/v1/projects?id=eq.${projectId}`, {
    method: "PATCH",
    headers: ada.rest.headers,
    body: JSON.stringify({ git_enabled: true, git_primary_branch: "main" }),
  }).then((response) => assert.ok(response.ok, "git is on for the project"));
  const agent = await ada.rest.rpc("create_account_agent", {
    p_account_id: accountId,
    p_draft: { name: "Costruttore", provider: "scripted", model: "scripted" },
  });
  place = { ada, bea, accountId, projectId, agentId: agent.id };

  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "task-runs"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-task-runs-",
  });
  browser = await startBrowser();
  page = await browser.context.newPage();
  const params = new URLSearchParams({
    email: ada.email,
    password: ada.password,
    project: projectId,
    folder: repo.dir,
    account: accountId,
    agent: agent.id,
  });
  await page.goto(`${served.pageUrl}?${params}`);
  await page.getByTestId("user").filter({ hasText: /\S/ }).waitFor({ timeout: 30_000 });
});

after(async () => {
  await browser?.close();
  await served?.stop();
  await repo?.remove();
});

describe("task agent runs on this computer", () => {
  it("runs a card moved into the run column in its worktree and moves it on to review", async () => {
    const taskId = await newTask("Note", "2026-01-01");
    await page.getByLabel("task").fill(taskId);
    assert.equal(await press("Esegui"), "finished");
    const task = await statusOf(taskId);
    assert.equal(task.status, "revisione");
    assert.ok(task.git_branch, "the task has its branch");
    assert.equal(
      execFileSync("git", ["show", `${task.git_branch}:notes.txt`], { cwd: repo.dir, encoding: "utf8" }),
      "scritto\n",
    );
  });

  it("runs the queue's two due tasks one after the other", async () => {
    const first = await newTask("Prima", "2026-01-02");
    const second = await newTask("Seconda", "2026-01-03");
    assert.equal(await press("Coda"), "finished");
    assert.deepEqual([(await statusOf(first)).status, (await statusOf(second)).status], ["revisione", "revisione"]);
    const [one, two] = await place.ada.rest.select(
      "office_task_reviews",
      `select=task_id,updated_at&task_id=in.(${first},${second})&order=updated_at`,
    );
    assert.deepEqual([one.task_id, two.task_id], [first, second], "the first finished before the second");
  });

  it("settles a queue run nobody answers failed and ignores a late accept", async () => {
    const { desktop_runner: runner } = await place.bea.rest.rpc("touch_desktop_runner", {
      p_device_id: "bea-pc",
      p_label: "Portatile",
      p_platform: "Linux",
      p_project_ids: [place.projectId],
      p_providers: [],
      p_remote_providers: [],
      p_shared_account_ids: [place.accountId],
      p_isolation: "light",
    });
    await fetch(`${process.env.PLINTHWICK_BACKEND_URL}/rest/v1/desktop_run_grants`, {
      method: "POST",
      headers: place.bea.rest.headers,
      body: JSON.stringify({ owner_id: place.bea.id, grantee_id: place.ada.id }),
    }).then((response) => assert.equal(response.status, 201, "Bea grants Ada"));
    await page.getByLabel("runner").fill(runner.id);
    assert.equal(await press("Coda altrove"), "failed: Il computer non ha risposto.");
    const [run] = await place.bea.rest.select("desktop_queue_runs", `select=id,status&runner_id=eq.${runner.id}`);
    assert.equal(run.status, "failed");
    const late = await place.bea.rest.rpc("settle_desktop_queue_run", {
      p_run_id: run.id,
      p_status: "accepted",
      p_message: null,
    });
    assert.equal(late, false, "the late accept changes nothing");
    const [after] = await place.bea.rest.select("desktop_queue_runs", `select=status&id=eq.${run.id}`);
    assert.equal(after.status, "failed");
  });

  // Last: the agent host stays dead.
  it("ends a run failed when the agent host is killed in its middle, frees the task and keeps the worktree", async () => {
    const taskId = await newTask("Interrotta", "2026-01-04", "resta a metà");
    await page.getByLabel("task").fill(taskId);
    await page.getByRole("button", { name: "Esegui", exact: true }).click();
    const worktree = await until(() => worktreeWith("meta.txt"), "the agent's first write in the task's worktree");
    await served.killHost();
    await settled();

    const errors = await shownErrors();
    assert.equal(errors.length, 1, JSON.stringify(errors));
    assert.match(errors[0], /Connessione agli agenti interrotta/);
    const [lease] = await place.ada.rest.select(
      "office_task_reviews",
      `select=execution_state,execution_token,error&task_id=eq.${taskId}`,
    );
    assert.equal(lease.execution_state, "failed");
    assert.equal(lease.execution_token, null, "the lease is released");
    assert.match(lease.error, /Connessione agli agenti interrotta/);
    assert.equal((await statusOf(taskId)).status, "errore", "the task moved to the error column");
    assert.equal(execFileSync("git", ["status", "--porcelain"], { cwd: worktree, encoding: "utf8" }), "?? meta.txt\n");
  });
});
