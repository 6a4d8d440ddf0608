// Autopilot on real parts: the real backend, the agent host with its
// deterministic agent playing the persona, the builder and the tester, and a
// real git repository. A project with autopilot on and a task in the queue
// column goes by itself through preparation (a checklist), execution in the
// task's worktree (a commit on its branch), the tester's review on a clean
// worktree (a report that ticks the criteria) and a lesson learnt from it.
// A task the persona finds blocked is tried no more than its attempts allow,
// and the Autopilot panel's line names the reason. The persona window runs
// a scheduler of its own and takes work with no workspace window open.
// Then two computers of the same user: while one holds a lease nobody else
// gets it; once that computer is gone and its lease lapses, the other
// takes the work over and finishes it. Last, the persona answers a
// question with a delegation of a task to its agents: Autopilot being on,
// the answer becomes a prepared action, which waits; once a person approved
// it, with Autopilot switched off, it is claimed under a lease of its own,
// carried out in the task's worktree and closed with its token. A task the
// persona proposes with an instruction, once a person applied the proposal,
// is run by the created-task claim under its own lease, its outcome written
// in the action's run column.
import assert from "node:assert/strict";
import path from "node:path";
import { writeFile } from "node:fs/promises";
import { execFileSync } from "node:child_process";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, newPerson as person } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { scratchRepository } from "./scratchRepo.mjs";
import { executeTurn, testerPassingTurn } from "./scriptedTurns.mjs";
import { eventually } from "./waitFor.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const NOTE = "Note scritte da Autopilot\n";
const SLOW_MS = 8_000;
const BLOCKED_TASK = "Pagamenti";
const BLOCKED_REASON = "Serve la chiave API del fornitore dei pagamenti.";
const DELEGATION = "Firma le note di Autopilot in fondo a note.txt.";
const QUESTION = "Chi firma le note di Autopilot?";
const SIGNATURE = "Firmato: il Costruttore\n";
const DELEGATION_MS = 4_000;
const ACTION_DONE = "Esecuzione degli agenti terminata. Il risultato segue il flusso di revisione del progetto.";
const PROPOSAL_QUESTION = "Serve un elenco delle pagine?";
const INDEX_INSTRUCTION = "Scrivi pagine.txt con l'elenco delle pagine del sito.";
const PAGE_LIST = "Pagine: home, contatti\n";

const day = (offset) => new Date(Date.now() + offset * 86_400_000).toISOString().slice(0, 10);

/** The persona proposes a task for the builder with an instruction; the builder carries it out when it runs. */
function proposalTurns(builderId) {
  return [
    {
      match: PROPOSAL_QUESTION,
      steps: [
        {
          final: {
            json: {
              answer: "Propongo un task per l'elenco delle pagine.",
              sourceIds: [],
              memories: [],
              actions: [
                {
                  type: "create_task",
                  key: "pagine",
                  dependsOnKeys: [],
                  dependsOnTaskIds: [],
                  checklist: ["pagine.txt elenca le pagine del sito"],
                  testerAgentId: null,
                  projectId: "{{input.request.projectId}}",
                  taskId: null,
                  title: "Elenco pagine",
                  description: "Un file con l'elenco delle pagine del sito",
                  assigneeIds: [],
                  agentIds: [builderId],
                  // A task that starts later is not run before its day.
                  startDate: day(0),
                  endDate: day(7),
                  reason: "Il sito non ha ancora un elenco delle pagine.",
                  instruction: INDEX_INSTRUCTION,
                },
              ],
            },
          },
        },
      ],
    },
    {
      match: INDEX_INSTRUCTION,
      steps: [
        { sleep: DELEGATION_MS },
        { tool: "write_file", args: { path: "pagine.txt", content: PAGE_LIST } },
        { final: "Elenco scritto." },
      ],
    },
  ];
}

const checklistAnswer = { json: { checklist: ["Il file note.txt contiene le note di Autopilot"] } };
const SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      {
        match: QUESTION,
        steps: [
          {
            final: {
              json: {
                answer: "Le note vanno firmate dal Costruttore.",
                sourceIds: [],
                memories: [],
                actions: [
                  {
                    type: "delegate",
                    projectId: "{{input.request.projectId}}",
                    taskId: "{{input.request.taskId}}",
                    instruction: DELEGATION,
                  },
                ],
              },
            },
          },
        ],
      },
      {
        match: DELEGATION,
        steps: [
          { sleep: DELEGATION_MS },
          { tool: "write_file", args: { path: "note.txt", content: NOTE + SIGNATURE } },
          { final: "Note firmate." },
        ],
      },
      {
        match: '"suppliedLessons"',
        steps: [
          {
            final: {
              json: {
                lessons: [
                  {
                    title: "Rileggi i file prodotti",
                    situation: "Quando un task consegna un file di testo",
                    content: "Dopo averlo scritto rileggi il file dal worktree pulito prima della revisione",
                    tags: ["file", "verifica"],
                    kind: "lesson",
                    checkIds: ["{{input.report.checks.0.id}}"],
                    supportingLessonIds: [],
                  },
                ],
              },
            },
          },
        ],
      },
      testerPassingTurn(
        "note.txt",
        "note.txt letto nel worktree del task",
        "read note.txt: contiene le note di Autopilot",
      ),
      {
        match: ['"developers"', BLOCKED_TASK],
        steps: [{ final: { json: { decision: "blocked", agentId: null, instruction: null, reason: BLOCKED_REASON } } }],
      },
      executeTurn("Scrivi note.txt con le note di Autopilot.", "Il Costruttore scrive le note richieste."),
      {
        match: "Incarico di Tobbin",
        steps: [{ tool: "write_file", args: { path: "note.txt", content: NOTE } }, { final: "Note scritte." }],
      },
      { match: "Lenta", steps: [{ sleep: SLOW_MS }, { final: checklistAnswer }] },
      { match: '"comments"', steps: [{ final: checklistAnswer }] },
    ],
  },
};

let served;
let repo;
let place;
const computers = [];

function operatorHeaders() {
  const key = process.env.PLINTHWICK_SERVICE_KEY;
  return { apikey: key, Authorization: `Bearer ${key}`, "Content-Type": "application/json" };
}

function operatorPatch(table, filter, values) {
  return fetch(`${backendSettings().url}/rest/v1/${table}?${filter}`, {
    method: "PATCH",
    headers: operatorHeaders(),
    body: JSON.stringify(values),
  }).then((response) => assert.ok(response.ok, `${table} patched`));
}

async function newTask(name) {
  const { rest } = place.ada;
  const task = await rest.rpc("create_task_atomic", {
    p_account_id: place.accountId,
    p_project_id: place.projectId,
    p_task_id: null,
    p_task_data: { name, description: `Scrivi le note del progetto (${name})`, status: "da_fare" },
  });
  const id = task.id ?? task;
  await rest.rpc("set_task_agents", { p_account_id: place.accountId, p_task_id: id, p_agent_ids: [place.builderId] });
  return id;
}

const taskRow = async (id) =>
  (
    await place.ada.rest.select(
      "tasks",
      `select=status,review_checklist,git_branch,git_head_commit&id=eq.${encodeURIComponent(id)}`,
    )
  )[0];
const actionRow = async (id) =>
  (await place.ada.rest.select("office_autonomy_actions", `select=*&id=eq.${encodeURIComponent(id)}`))[0];
const reviewRow = async (id) =>
  (await place.ada.rest.select("office_task_reviews", `select=*&task_id=eq.${encodeURIComponent(id)}`))[0];

/** Waits as `eventually` does; a failure names what the computers' schedulers were doing. */
async function awaitOn(read, check, label, timeoutMs) {
  try {
    return await eventually(read, check, label, timeoutMs);
  } catch (failure) {
    const seen = await Promise.all(computers.map((computer) => computer.activity().catch(() => "closed")));
    failure.message += `\nschedulers: ${JSON.stringify(seen)}`;
    throw failure;
  }
}

/** Asks the persona on the open computer and waits for its answer, which must have been recorded. */
async function askPersona(question, taskId = null) {
  const { jobId } = await place.ada.rest.rpc("office_ai_enqueue", {
    p_body: { accountId: place.accountId, projectId: place.projectId, taskId, question },
  });
  const answered = await awaitOn(
    async () => (await place.ada.rest.select("office_brain_jobs", `select=status,error,message_id&id=eq.${jobId}`))[0],
    (job) => job.status !== "pending" && job.status !== "running",
    "the persona answered the question",
    60_000,
  );
  assert.deepEqual([answered.status, answered.error], ["completed", null]);
  return answered;
}

/**
 * Follows an approved action through its lease on the computer: claimed with
 * a token in its run column, held by nobody else, shown as the scheduler's
 * lease, then closed. Answers the closed row.
 */
async function followActionLease(computer, actionId, runColumn, claimName) {
  const held = await awaitOn(
    () => actionRow(actionId),
    (row) => row[runColumn] === "running",
    "the approved action was claimed",
    90_000,
  );
  assert.match(held.claim_token, /^[0-9a-f-]{36}$/);
  assert.equal(
    await place.ada.rest.rpc(claimName, { p_account_id: place.accountId }),
    null,
    "nobody else gets the held action",
  );
  await awaitOn(
    () => computer.activity(),
    ({ current }) => current?.kind === "autonomy-action" && current.unitId === actionId,
    "the scheduler shows the action's lease",
    DELEGATION_MS,
  );
  return awaitOn(
    () => actionRow(actionId),
    (row) => row[runColumn] !== "running",
    "the action was carried out and its lease closed",
    90_000,
  );
}

async function openComputer(folder, windowKind = "workspace") {
  const browser = await startBrowser();
  const page = await browser.context.newPage();
  if (process.env.AUTOPILOT_E2E_DEBUG) {
    page.on("console", (message) => console.error(`[page] ${message.text()}`));
    page.on("pageerror", (error) => console.error(`[page error] ${error.message}`));
  }
  const params = new URLSearchParams({
    email: place.ada.email,
    password: place.ada.password,
    project: place.projectId,
    folder,
    window: windowKind,
  });
  await page.goto(`${served.pageUrl}?${params}`);
  await page.getByTestId("user").filter({ hasText: /\S/ }).waitFor({ timeout: 30_000 });
  const computer = {
    browser,
    page,
    activity: async () => JSON.parse(await page.getByTestId("activity").innerText()),
  };
  computers.push(computer);
  return computer;
}

before(async () => {
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  repo = await scratchRepository("plinthwick-autopilot-repo-");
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
  await fetch(`${backend.url}/rest/v1/projects?id=eq.${projectId}`, {
    method: "PATCH",
    headers: ada.rest.headers,
    body: JSON.stringify({ git_enabled: true, git_primary_branch: "main" }),
  }).then((response) => assert.ok(response.ok, "git is on for the project"));
  await ada.rest.rpc("configure_tobbin_member", {
    p_account_id: accountId,
    p_provider: "scripted",
    p_model: "scripted",
    p_description: null,
    p_capability_profile: null,
    p_quality_review_max_corrections: 0,
  });
  const agent = (name) =>
    ada.rest.rpc("create_account_agent", {
      p_account_id: accountId,
      p_draft: { name, provider: "scripted", model: "scripted" },
    });
  const builder = await agent("Costruttore");
  const tester = await agent("Verificatore");
  await fetch(`${backend.url}/rest/v1/office_autonomy_rules`, {
    method: "POST",
    headers: ada.rest.headers,
    body: JSON.stringify({
      account_id: accountId,
      user_id: ada.id,
      project_id: projectId,
      enabled: true,
      tester_agent_id: tester.id,
    }),
  }).then(async (response) => assert.ok(response.ok, `autopilot is on: ${await response.text()}`));
  place = { ada, accountId, projectId, builderId: builder.id, testerId: tester.id };
  SCRIPT.scripted.turns.unshift(...proposalTurns(builder.id));

  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "autopilot-road"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-autopilot-",
  });
});

after(async () => {
  for (const computer of computers) await computer.browser.close().catch(() => undefined);
  await served?.stop();
  await repo?.remove();
});

describe("autopilot on a project", () => {
  it("takes a queued task through preparation, execution, the tester's review and a lesson by itself", async () => {
    const taskId = await newTask("Note");
    place.noteTaskId = taskId;
    const computer = await openComputer(repo.dir);

    const prepared = await awaitOn(
      () => taskRow(taskId),
      (task) => Array.isArray(task.review_checklist) && task.review_checklist.length === 1,
      "the persona wrote the checklist",
      60_000,
    );
    assert.equal(prepared.review_checklist[0].text, "Il file note.txt contiene le note di Autopilot");
    assert.equal(prepared.review_checklist[0].checked, false);

    const executed = await awaitOn(
      () => taskRow(taskId),
      (task) => Boolean(task.git_head_commit) && task.status === "revisione",
      "the builder's work was committed on the task's branch and the card went to review",
      90_000,
    );
    assert.match(executed.git_branch, /\S/);
    assert.equal(repo.git("show", `${executed.git_head_commit}:note.txt`) + "\n", NOTE);
    assert.equal(repo.git("rev-parse", executed.git_branch), executed.git_head_commit);

    const reviewed = await awaitOn(
      () => reviewRow(taskId),
      (row) => row?.status === "passed",
      "the tester's report was applied",
      90_000,
    );
    assert.deepEqual(
      reviewed.report.checks.map((check) => [check.id, check.status]),
      [[prepared.review_checklist[0].id, "passed"]],
    );
    assert.ok(reviewed.report.observations.some((entry) => entry.toolName === "read" && entry.outcome === "success"));
    assert.equal((await taskRow(taskId)).review_checklist[0].checked, true, "the passed criterion is ticked");

    const [lesson] = await awaitOn(
      () => place.ada.rest.select("project_lessons", `select=*&source_task_id=eq.${taskId}`),
      (rows) => rows.length === 1,
      "a lesson was learnt from the review",
      60_000,
    );
    assert.deepEqual(
      [lesson.title, lesson.status, lesson.tags],
      ["Rileggi i file prodotti", "proposed", ["file", "verifica"]],
    );
    assert.equal(lesson.evidence, "read note.txt: contiene le note di Autopilot");

    const activity = await computer.activity();
    assert.equal(activity.running, true);
    assert.equal(activity.error, null);
    assert.equal((await computer.page.getByTestId("mission-error").innerText()).trim(), "");
  });

  it("leaves a task the persona finds blocked out of execution after its attempts, with the reason shown", async () => {
    const [computer] = computers;
    const taskId = await newTask(BLOCKED_TASK);
    await computer.page.evaluate(() => window.dispatchEvent(new Event("plinthwick-tasks-changed")));
    const given = await awaitOn(
      () => reviewRow(taskId),
      (row) => row?.execution_attempts === 3 && row.execution_state === "failed",
      "the persona's blocked answers used up the execution attempts",
      90_000,
    );
    assert.equal(given.error, BLOCKED_REASON);
    const line = computer.page.getByTestId("autopilot-scheduler-last");
    await line.filter({ hasText: BLOCKED_REASON }).waitFor({ timeout: 10_000 });
    assert.match(await line.innerText(), /esecuzione del task/);

    // Nothing is handed to the builder, and further ticks leave the task alone.
    await computer.page.evaluate(() => window.dispatchEvent(new Event("plinthwick-tasks-changed")));
    await new Promise((resolve) => setTimeout(resolve, 1_500));
    const task = await taskRow(taskId);
    assert.equal(task.git_head_commit, null);
    assert.notEqual(task.status, "revisione");
    assert.equal((await reviewRow(taskId)).execution_attempts, 3);
  });

  it("hands a lease to one computer at a time, and a lapsed one to the next", async () => {
    const [first] = computers;
    const otherFolder = `${repo.dir}-b`;
    execFileSync("git", ["clone", "-q", repo.dir, otherFolder]);
    const second = await openComputer(otherFolder);
    const taskId = await newTask("Lenta");
    // Whoever claims it first holds it while the persona takes its time.
    await first.page.evaluate(() => window.dispatchEvent(new Event("plinthwick-tasks-changed")));
    const holder = await awaitOn(
      async () => {
        for (const computer of [first, second]) {
          const { current } = await computer.activity();
          if (current?.kind === "task-preparation" && current.unitId === taskId) return computer;
        }
        return null;
      },
      Boolean,
      "one computer holds the preparation",
      30_000,
    );
    const other = holder === first ? second : first;
    const leased = await reviewRow(taskId);
    assert.equal(leased.phase, "preparation");
    assert.equal(
      await place.ada.rest.rpc("office_claim_task_preparation", { p_account_id: place.accountId }),
      null,
      "nobody else gets the held lease",
    );
    await other.page.evaluate(() => window.dispatchEvent(new Event("plinthwick-tasks-changed")));
    await new Promise((resolve) => setTimeout(resolve, 1_000));
    assert.notEqual((await other.activity()).current?.unitId, taskId, "the other computer works on something else");

    // The holder is gone before it finished; once its lease has lapsed the other takes the task over.
    await holder.browser.close();
    computers.splice(computers.indexOf(holder), 1);
    await operatorPatch("office_task_reviews", `task_id=eq.${taskId}`, {
      claimed_at: new Date(Date.now() - 5 * 60_000).toISOString(),
    });
    await other.page.evaluate(() => window.dispatchEvent(new Event("plinthwick-tasks-changed")));
    const taken = await awaitOn(
      () => other.activity(),
      (activity) => activity.current?.unitId === taskId || activity.last?.unitId === taskId,
      "the other computer took the lapsed lease",
      30_000,
    );
    assert.equal((taken.current ?? taken.last).kind, "task-preparation");
    const row = await reviewRow(taskId);
    assert.notEqual(row.claim_token, leased.claim_token, "a new token was handed out");
    await awaitOn(
      () => taskRow(taskId),
      (task) => Array.isArray(task.review_checklist) && task.review_checklist.length === 1,
      "the other computer finished the preparation",
      30_000,
    );
  });

  it("runs a scheduler in the persona window too, which prepares a task with no workspace window open", async () => {
    for (const computer of computers.splice(0)) await computer.browser.close();
    const persona = await openComputer(repo.dir, "persona");
    const taskId = await newTask("Indice");
    await persona.page.evaluate(() => window.dispatchEvent(new Event("plinthwick-tasks-changed")));
    const prepared = await awaitOn(
      () => taskRow(taskId),
      (task) => Array.isArray(task.review_checklist) && task.review_checklist.length === 1,
      "the persona window's scheduler prepared the task",
      60_000,
    );
    assert.equal(prepared.review_checklist[0].text, "Il file note.txt contiene le note di Autopilot");
    assert.equal((await persona.activity()).running, true);
  });

  it("makes a persona's delegation a prepared action, carried out once approved under a lease closed with its token", async () => {
    const [computer] = computers;
    const taskId = place.noteTaskId;
    // The persona answers the question on this computer; Autopilot is on, so its delegation waits prepared.
    const answered = await askPersona(QUESTION, taskId);
    const [proposal] = await place.ada.rest.select(
      "office_autonomy_actions",
      `select=id,status,approved,action_index,action&message_id=eq.${answered.message_id}`,
    );
    assert.deepEqual(
      [proposal.status, proposal.approved, proposal.action_index, proposal.action.taskId, proposal.action.instruction],
      ["prepared", false, 0, taskId, DELEGATION],
    );
    // Autopilot leaves the project alone from now on; the task waits in the queue again.
    await fetch(
      `${backendSettings().url}/rest/v1/office_autonomy_rules?account_id=eq.${place.accountId}&project_id=eq.${place.projectId}`,
      { method: "PATCH", headers: place.ada.rest.headers, body: JSON.stringify({ enabled: false }) },
    ).then(async (response) => assert.ok(response.ok, `autopilot is off: ${await response.text()}`));
    await place.ada.rest.rpc("move_task_board_atomic", {
      p_account_id: place.accountId,
      p_task_id: taskId,
      p_column_id: "da_fare",
    });
    const wake = () =>
      computer.page.evaluate(() => window.dispatchEvent(new Event("plinthwick-autonomy-action-ready")));
    // Prepared, so nothing runs until a person approves it.
    await wake();
    await new Promise((resolve) => setTimeout(resolve, 1_500));
    assert.equal((await actionRow(proposal.id)).status, "prepared", "an action nobody approved is left alone");

    await fetch(`${backendSettings().url}/rest/v1/office_autonomy_actions?id=eq.${proposal.id}`, {
      method: "PATCH",
      headers: place.ada.rest.headers,
      body: JSON.stringify({ approved: true, status: "ready" }),
    }).then(async (response) => assert.ok(response.ok, `the person approves: ${await response.text()}`));
    await wake();
    const closed = await followActionLease(computer, proposal.id, "status", "office_autonomy_claim");
    assert.deepEqual([closed.status, closed.result, closed.claim_token], ["completed", ACTION_DONE, null]);
    const task = await taskRow(taskId);
    assert.equal(repo.git("show", `${task.git_branch}:note.txt`) + "\n", NOTE + SIGNATURE);
  });

  it("runs a task the persona created once its proposal is applied, under the created-task lease", async () => {
    const [computer] = computers;
    const answered = await askPersona(PROPOSAL_QUESTION);
    // The person applies the proposal: the task is made, and its run waits as a ready action.
    const applied = await place.ada.rest.rpc("office_brain_apply_task_proposal", {
      p_message_id: answered.message_id,
      p_action_index: 0,
    });
    const [action] = await place.ada.rest.select(
      "office_autonomy_actions",
      `select=id,execution,action&message_id=eq.${answered.message_id}`,
    );
    assert.deepEqual(
      [action.execution, action.action.type, action.action.taskId, action.action.instruction],
      ["created_task", "delegate", applied.taskId, INDEX_INSTRUCTION],
    );
    await computer.page.evaluate(() => window.dispatchEvent(new Event("plinthwick-autonomy-action-ready")));
    const closed = await followActionLease(computer, action.id, "run_status", "office_autonomy_claim_created_task");
    assert.deepEqual(
      [closed.run_status, closed.status, closed.result, closed.claim_token],
      ["completed", "completed", ACTION_DONE, null],
    );
    const task = await taskRow(applied.taskId);
    assert.equal(task.status, "revisione");
    assert.equal(repo.git("show", `${task.git_branch}:pagine.txt`) + "\n", PAGE_LIST);
  });
});
