// A task sent to the run column from its editor, on real parts: the real
// backend, the agent host with its deterministic agent and a real git
// repository. Saving the editor with the run column as the status starts the
// column's agent as a drag into the column does: the agent writes in the
// task's worktree, its work is committed on the task's branch and the task
// moves on to review. (In a plain browser the editor refuses the run column:
// editor-refusal.test.mjs, with the web UI built against the backend.)
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, newPerson as person } from "./backend.mjs";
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
        match: "scrivi le note",
        steps: [{ tool: "write_file", args: { path: "notes.txt", content: "dal editor\n" } }, { final: "Fatto." }],
      },
    ],
  },
};

let served;
let browser;
let repo;
let place;

before(async () => {
  // The test page talks to the suite's backend.
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  repo = await scratchRepository("plinthwick-editor-run-repo-");
  await writeFile(path.join(repo.dir, "README.md"), "Sito\n");
  repo.git("add", ".");
  repo.git("commit", "-q", "-m", "Inizio");

  const ada = await person("ada");
  const accountId = ada.account.id;
  const projectId = await ada.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: accountId,
  });
  await fetch(`${process.env.PLINTHWICK_BACKEND_URL}/rest/v1/projects?id=eq.${projectId}`, {
    method: "PATCH",
    headers: ada.rest.headers,
    body: JSON.stringify({ git_enabled: true, git_primary_branch: "main" }),
  }).then((response) => assert.ok(response.ok, "git is on for the project"));
  const agent = await ada.rest.rpc("create_account_agent", {
    p_account_id: accountId,
    p_draft: { name: "Costruttore", provider: "scripted", model: "scripted" },
  });
  const newTask = async (name) => {
    const task = await ada.rest.rpc("create_task_atomic", {
      p_account_id: accountId,
      p_project_id: projectId,
      p_task_id: null,
      p_task_data: { name, description: "scrivi le note del sito", status: "da_fare" },
      p_agent_ids: [agent.id],
    });
    return task.id ?? task;
  };
  place = { ada, accountId, projectId, taskId: await newTask("Note") };

  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "editor-run"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-editor-run-",
  });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
  await repo?.remove();
});

describe("the run column entered from the task editor", () => {
  it("starts the column's agent, which works on the task's branch, and the task moves on to review", async () => {
    const page = await browser.context.newPage();
    const address = new URLSearchParams({
      email: place.ada.email,
      password: place.ada.password,
      project: place.projectId,
      folder: repo.dir,
      task: place.taskId,
    });
    await page.goto(`${served.pageUrl}?${address}`);
    const editor = page.getByTestId("task-editor-dialog");
    const status = editor.getByLabel("Stato");
    await status.waitFor({ timeout: 30_000 });
    await status.selectOption({ label: "In corso" });
    await editor.getByRole("button", { name: "Salva" }).click();
    await page.locator("[data-sonner-toast]", { hasText: "Attività aggiornata" }).waitFor({ timeout: 30_000 });

    const stored = await eventually(
      async () => (await place.ada.rest.select("tasks", `select=status,git_branch&id=eq.${place.taskId}`))[0],
      (row) => row.status === "revisione" && Boolean(row.git_branch),
      "the agent ran and the task went on to review",
      90_000,
    );
    assert.equal(
      execFileSync("git", ["show", `${stored.git_branch}:notes.txt`], { cwd: repo.dir, encoding: "utf8" }),
      "dal editor\n",
    );
    await page.close();
  });
});
