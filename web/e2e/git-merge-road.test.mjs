// The two ways a merge from the workspace panel does not happen, on real
// repositories, the real backend and the agent host's git: a conflict leaves
// git as it was, sends the task to the error column with the conflict
// comment and offers the agent the resolution; a member without the right to
// merge into the primary branch is refused by the backend before git runs.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, newPerson } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { scratchRepository } from "./scratchRepo.mjs";
import { eventually } from "./waitFor.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const REFUSAL = "Non sei autorizzato a fare merge nel branch principale.";

let served;
let browser;
let owner;
let member;
let place;
const repos = [];

async function newTask(name) {
  const task = await owner.rest.rpc("create_task_atomic", {
    p_account_id: place.accountId,
    p_project_id: place.projectId,
    p_task_id: null,
    p_task_data: { name, status: "backlog" },
  });
  const id = task.id ?? task;
  return { id, branch: `feature/${name.toLowerCase().replaceAll(" ", "-")}-${id.replaceAll("-", "").slice(0, 8)}` };
}

/** A repository whose main has notes.txt, with the task's branch changing it to `branchText`; main then writes `mainText` when given. */
async function repositoryFor(task, branchText, mainText) {
  const repo = await scratchRepository("plinthwick-git-merge-road-repo-");
  repos.push(repo);
  await writeFile(path.join(repo.dir, "notes.txt"), "prima\n");
  repo.git("add", ".");
  repo.git("commit", "-q", "-m", "Notes");
  const base = repo.git("rev-parse", "main");
  repo.git("checkout", "-q", "-b", task.branch);
  await writeFile(path.join(repo.dir, "notes.txt"), branchText);
  repo.git("commit", "-q", "-am", "Branch notes");
  const head = repo.git("rev-parse", "HEAD");
  repo.git("checkout", "-q", "main");
  if (mainText) {
    await writeFile(path.join(repo.dir, "notes.txt"), mainText);
    repo.git("commit", "-q", "-am", "Main notes");
  }
  await owner.rest.rpc("record_task_git_link", {
    p_account_id: place.accountId,
    p_task_id: task.id,
    p_branch: task.branch,
    p_base_branch: "main",
    p_base_commit: base,
    p_head_commit: head,
    p_agent_chat_id: null,
  });
  return repo;
}

/** Everything git keeps of the repository's state: heads, branches, an unfinished merge, the working tree. */
function gitState(repo) {
  let merging = true;
  try {
    repo.git("rev-parse", "-q", "--verify", "MERGE_HEAD");
  } catch {
    merging = false;
  }
  return {
    heads: repo.git("for-each-ref", "--format=%(refname) %(objectname)", "refs/heads"),
    merging,
    status: repo.git("status", "--porcelain"),
  };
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
  owner = await newPerson("merge-owner");
  member = await newPerson("merge-member");
  const accountId = owner.account.id;
  const invite = await owner.rest.rpc("create_account_invite", { p_email: member.email, p_role: "member" });
  await member.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
  await member.rest.rpc("switch_account", { p_account_id: accountId });
  const projectId = await owner.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: accountId,
  });
  await owner.rest.rpc("add_project_member", { p_project_id: projectId, p_user_id: member.id });
  await owner.rest.rpc("set_project_member_merge_permission", {
    p_project_id: projectId,
    p_user_id: member.id,
    p_permission: "can_merge_primary",
    p_allowed: false,
  });
  place = { accountId, projectId };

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
