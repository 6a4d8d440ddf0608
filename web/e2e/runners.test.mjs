// Two desktop runners against one real backend: each is a browser profile
// of its own (its own device id and runner) on the browser road, with its
// own clone of a shared bare remote. B grants A; A sends a task run to B;
// B runs it with the scripted agent in its own worktree and pushes the
// branch; A sees the run settle and fetches the branch. A branch with a
// planted private key is kept on B by the secret scan (the run fails), and a teammate
// without a grant is refused by the backend.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmod, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { newPerson as person } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { scratchRepository } from "./scratchRepo.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const KEY_LINE = ["-----BEGIN", "RSA", "PRIVATE", "KEY-----"].join(" ");

const SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      {
        match: "scrivi le note",
        steps: [
          { tool: "write_file", args: { path: "notes.txt", content: "scritto da B\n" } },
          { final: "Note scritte." },
        ],
      },
      {
        match: "scrivi il diario",
        steps: [
          { tool: "write_file", args: { path: "diario.txt", content: "scelto dal picker\n" } },
          { final: "Diario scritto." },
        ],
      },
      {
        match: "scrivi la chiave",
        steps: [
          { tool: "write_file", args: { path: "deploy/settings.txt", content: `host=example\n${KEY_LINE}\n` } },
          { final: "Chiave scritta." },
        ],
      },
    ],
  },
};

let served;
let remote;
let stubs;
const computers = {};
let place;
let firstRun;

function clone(into, who) {
  execFileSync("git", ["clone", "-q", remote, into]);
  execFileSync("git", ["config", "user.name", who], { cwd: into });
  execFileSync("git", ["config", "user.email", `${who}@example.test`], { cwd: into });
}

async function openComputer(who, folder) {
  const browser = await startBrowser();
  const page = await browser.context.newPage();
  const params = new URLSearchParams({
    email: who.email,
    password: who.password,
    project: place.projectId,
    folder,
    account: place.accountId,
  });
  await page.goto(`${served.pageUrl}?${params}`);
  await page.getByTestId("runner-id").filter({ hasText: /\S/ }).waitFor({ timeout: 30_000 });
  return { browser, page, runnerId: await page.getByTestId("runner-id").innerText() };
}

async function requestsOf(taskId) {
  const url = `${process.env.PLINTHWICK_BACKEND_URL}/rest/v1/agent_run_requests?task_id=eq.${taskId}&select=*`;
  return (await fetch(url, { headers: place.a.rest.headers })).json();
}

async function settledRequest(taskId) {
  for (let tries = 0; tries < 180; tries += 1) {
    const [row] = await requestsOf(taskId);
    if (row && ["completed", "failed", "cancelled"].includes(row.status)) return row;
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  throw new Error("the request did not settle");
}

async function newTask(name, { agentIds = null, dependsOn = [] } = {}) {
  const task = await place.b.rest.rpc("create_task_atomic", {
    p_account_id: place.accountId,
    p_project_id: place.projectId,
    p_task_id: null,
    p_task_data: { name, status: "backlog" },
    p_dependencies: dependsOn,
    p_agent_ids: agentIds,
  });
  return task.id ?? task;
}

async function sendFromA(taskId, message) {
  const { page } = computers.a;
  await page.getByLabel("runner").fill(computers.b.runnerId);
  await page.getByLabel("task", { exact: true }).fill(taskId);
  await page.getByLabel("agent").fill(place.agentId);
  await page.getByLabel("message").fill(message);
  await page.getByRole("button", { name: "Invia" }).click();
  await page
    .getByTestId("remote-status")
    .filter({ hasText: /^(done|failed|cancelled|refused)$/ })
    .waitFor({ timeout: 90_000 });
  return {
    status: await page.getByTestId("remote-status").innerText(),
    message: await page.getByTestId("remote-message").innerText(),
    branch: await page.getByTestId("remote-branch").innerText(),
  };
}

before(async () => {
  // This computer has no Docker daemon; a teammate's run needs the
  // container kind, so the agent host finds a docker that answers "info".
  stubs = await mkdtemp(path.join(tmpdir(), "plinthwick-runners-bin-"));
  await writeFile(path.join(stubs, "docker"), '#!/bin/sh\n[ "$1" = info ] && echo 27.0.0 && exit 0\nexit 1\n');
  await chmod(path.join(stubs, "docker"), 0o755);
  // A Claude Code CLI on PATH, so that a stored token for teammates makes
  // this computer offer Claude Code to other members.
  await writeFile(path.join(stubs, "claude"), "#!/bin/sh\necho 1.0.0\n");
  await chmod(path.join(stubs, "claude"), 0o755);
  process.env.PATH = `${stubs}:${process.env.PATH}`;

  const origin = await scratchRepository("plinthwick-runners-origin-");
  await writeFile(path.join(origin.dir, "README.md"), "Sito\n");
  origin.git("add", ".");
  origin.git("commit", "-q", "-m", "Inizio");
  remote = `${origin.dir}.git`;
  execFileSync("git", ["clone", "-q", "--bare", origin.dir, remote]);
  await origin.remove();

  const a = await person("ada");
  const b = await person("bea");
  const c = await person("ciro");
  const accountId = b.account.id;
  for (const who of [a, c]) {
    const invite = await b.rest.rpc("create_account_invite", { p_email: who.email, p_role: "member" });
    await who.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
    await who.rest.rpc("switch_account", { p_account_id: accountId });
  }
  const projectId = await b.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: accountId,
  });
  for (const who of [a, c]) await b.rest.rpc("add_project_member", { p_project_id: projectId, p_user_id: who.id });
  const agent = await b.rest.rpc("create_account_agent", {
    p_account_id: accountId,
    p_draft: { name: "Costruttore", provider: "scripted", model: "scripted" },
  });
  const sent = await b.rest.rpc("create_account_agent", {
    p_account_id: accountId,
    p_draft: { name: "Inviato", provider: "claude", model: "sonnet" },
  });
  place = { a, b, c, accountId, projectId, agentId: agent.id, sentAgentId: sent.id };
  await b.rest.rpc("save_account_column", {
    p_account_id: accountId,
    p_column_id: null,
    p_key: "rilascio",
    p_title: "Rilascio",
    p_description: null,
    p_color: "#AABBCC",
    p_agent_role: "none",
    p_notify: false,
    p_on_enter_action: "merge",
    p_merge_target_branch: "main",
    p_merge_delete_source: false,
  });
  // B lets A (only A) send work to B's computers.
  await fetch(`${process.env.PLINTHWICK_BACKEND_URL}/rest/v1/desktop_run_grants`, {
    method: "POST",
    headers: b.rest.headers,
    body: JSON.stringify({ owner_id: b.id, grantee_id: a.id }),
  }).then((response) => assert.equal(response.status, 201, "B grants A"));

  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "runners"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-runners-",
  });
  for (const who of ["a", "b"]) clone(path.join(served.work, who), who);
  computers.a = await openComputer(a, path.join(served.work, "a"));
  computers.b = await openComputer(b, path.join(served.work, "b"));
});

after(async () => {
  for (const computer of Object.values(computers)) await computer.browser?.close();
  await served?.stop();
  if (remote) await rm(remote, { recursive: true, force: true });
  if (stubs) await rm(stubs, { recursive: true, force: true });
});

describe("remote runs between two desktop runners", () => {
  it("registers each browser profile as a runner of its own", () => {
    assert.match(computers.a.runnerId, /^[0-9a-f-]{36}$/);
    assert.match(computers.b.runnerId, /^[0-9a-f-]{36}$/);
    assert.notEqual(computers.a.runnerId, computers.b.runnerId);
  });

  it("runs A's task on B, pushes its branch and brings it to A", async () => {
    const taskId = await newTask("Note");
    const outcome = await sendFromA(taskId, "scrivi le note");
    assert.equal(outcome.status, "done", outcome.message);
    assert.match(outcome.message, /^Branch `[^`]+` pushato su origin/);
    assert.ok(outcome.branch, "A fetched the pushed branch");
    const gitA = (...args) => execFileSync("git", args, { cwd: path.join(served.work, "a"), encoding: "utf8" }).trim();
    assert.equal(gitA("show", `${outcome.branch}:notes.txt`), "scritto da B");
    const onRemote = execFileSync("git", ["--git-dir", remote, "branch", "--list", outcome.branch], {
      encoding: "utf8",
    });
    assert.match(onRemote, new RegExp(outcome.branch.replace(/[/.]/g, "\\$&")));
    firstRun = { taskId, branch: outcome.branch };
  });

  it("merges that branch into main through a desktop runner of the user", async () => {
    const { page } = computers.a;
    await page.getByLabel("merge-task").fill(firstRun.taskId);
    await page.getByRole("button", { name: "Unisci" }).click();
    await page
      .getByTestId("merge-outcome")
      .filter({ hasText: /^(merged|failed|blocked|skipped)$/ })
      .waitFor({ timeout: 60_000 })
      .catch(async (failure) => {
        // Say where the merge stood: not written, pending (never claimed), or running.
        const url = `${process.env.PLINTHWICK_BACKEND_URL}/rest/v1/desktop_merge_requests?task_id=eq.${firstRun.taskId}&select=*`;
        const rows = await (await fetch(url, { headers: place.a.rest.headers })).json();
        throw new Error(`${failure.message}\nmerge requests: ${JSON.stringify(rows)}`);
      });
    assert.equal(
      await page.getByTestId("merge-outcome").innerText(),
      "merged",
      await page.getByTestId("merge-message").innerText(),
    );
    const onMain = execFileSync("git", ["--git-dir", remote, "show", "main:notes.txt"], { encoding: "utf8" });
    assert.equal(onMain, "scritto da B\n");
    // The run pinned the task to B, so B merged and pushed; A's clone catches up.
    execFileSync("git", ["pull", "-q", "--ff-only", "origin", "main"], { cwd: path.join(served.work, "a") });
  });

  it("keeps a branch with a planted private key on B, names the file and line, and fails the run", async () => {
    const taskId = await newTask("Chiave");
    const outcome = await sendFromA(taskId, "scrivi la chiave");
    // A's work never left B: the run is not done for A.
    assert.equal(outcome.status, "failed", outcome.message);
    assert.match(outcome.message, /Push bloccato: .*deploy\/settings\.txt:2 \(chiave privata\)/);
    assert.equal(outcome.branch, "");
    const branches = execFileSync("git", ["--git-dir", remote, "branch"], { encoding: "utf8" });
    assert.equal(branches.split("\n").filter((line) => line.trim()).length, 2, branches);
  });

  it("reads the branch tree and pushes the checked-out branch for a browser through the user's own runner", async () => {
    const { page } = computers.a;
    // What the page saw: how many of the user's runners serve the project, and the read's error.
    const seen = async (failure) => {
      const runners = await page.getByTestId("tree-runners").innerText();
      const error = await page.getByTestId("tree-error").innerText();
      throw new Error(`${failure.message}; runners ${runners}, error «${error}»`);
    };
    // A's own computer is this page's runner: it is listed (a failed listing is tried again) before it reads.
    await page.getByRole("button", { name: "Leggi l’albero" }).click();
    await page.getByTestId("tree-runners").filter({ hasText: /^1$/ }).waitFor({ timeout: 30_000 }).catch(seen);
    await page.getByTestId("tree-branches").filter({ hasText: /main/ }).waitFor({ timeout: 30_000 }).catch(seen);
    assert.equal(await page.getByTestId("tree-error").innerText(), "");
    await page.getByRole("button", { name: "Push del branch corrente" }).click();
    await page.getByTestId("push-message").filter({ hasText: /\S/ }).waitFor({ timeout: 30_000 });
    assert.equal(await page.getByTestId("push-message").innerText(), "Push di main completato");
  });

  it("tells A the reason a run failed on B", async () => {
    const first = await newTask("Fondamenta");
    const taskId = await newTask("Tetto", { dependsOn: [first] });
    const outcome = await sendFromA(taskId, "scrivi le note");
    assert.equal(outcome.status, "failed");
    assert.equal(outcome.message, "Sito: «Fondamenta» non è ancora stata eseguita.");
  });

  it("offers B in the picker when A's browser cannot run the agent, and runs the task there", async () => {
    // B keeps a Claude Code token for teammates: its next registration offers Claude Code to A.
    await computers.b.page.getByRole("button", { name: "Token per i colleghi" }).click();
    const taskId = await newTask("Diario", { agentIds: [place.sentAgentId] });
    const { page } = computers.a;
    await page.getByLabel("scelta-task").fill(taskId);
    await page.getByLabel("scelta-testo").fill(`@[Inviato](${place.sentAgentId}) scrivi il diario`);
    const choice = page.getByTestId("picker-runner");
    for (let tries = 0; ; tries += 1) {
      await page.getByRole("button", { name: "Avvia" }).click();
      const picker = page.getByTestId("runner-picker");
      await picker.waitFor({ timeout: 30_000 });
      if (await choice.count()) break;
      // Not offered yet: the registration with the token comes within 15 s.
      assert.ok(tries < 10, "B never appeared among the connected computers");
      await page.getByRole("button", { name: "Annulla" }).click();
      await page.getByTestId("picker-outcome").filter({ hasText: "skipped" }).waitFor();
      await new Promise((resolve) => setTimeout(resolve, 3_000));
    }
    assert.match(await page.getByTestId("runner-picker").innerText(), /Dove eseguo Inviato\?/);
    assert.match(await choice.innerText(), /Inviato: claude\/sonnet/);
    await choice.click();
    await page.getByTestId("picker-outcome").filter({ hasText: "remote" }).waitFor({ timeout: 30_000 });
    const request = await settledRequest(taskId);
    assert.equal(request.status, "completed", request.result_message ?? "");
    assert.equal(request.runner_id, computers.b.runnerId);
    assert.equal(request.agent_id, place.sentAgentId);
  });

  it("refuses a teammate without a grant in the backend", async () => {
    const taskId = await newTask("Senza permesso");
    await assert.rejects(
      place.c.rest.rpc("request_agent_run", {
        p_task_id: taskId,
        p_agent_id: place.agentId,
        p_runner_id: computers.b.runnerId,
        p_message: "scrivi le note",
      }),
      /Non hai il permesso di usare questo computer/,
    );
  });
});
