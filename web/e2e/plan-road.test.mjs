// A plan on real parts: the real backend, the agent host with its
// deterministic agent playing the planner, and a real git repository. An
// approved plan whose first phase is started becomes actions that this
// computer's scheduler claims as plan leases and finishes: the plan's
// feature branch is made from the primary branch, and the planner assigns
// an executor and a reviewer to each task of the phase. Once the phase's
// tasks are verified (one by the tester, one by a person by hand) each is
// merged into the feature branch, never into main, and the planner checks
// the integrated phase, the criterion the person approved included. Last,
// with Autopilot on, the task of the plan's last phase goes from the queue
// column by itself through preparation, execution in its worktree and the
// tester's review into the feature branch, and the planner's check of the
// phase leaves the plan ready for its final merge, which stays a person's.
import assert from "node:assert/strict";
import path from "node:path";
import { writeFile } from "node:fs/promises";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, newPerson as person } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { scratchRepository } from "./scratchRepo.mjs";
import { executeTurn, testerPassingTurn } from "./scriptedTurns.mjs";
import { eventually } from "./waitFor.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const NEWS = "Notizie del sito\n";

const SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      {
        match: '"relatedPhases"',
        steps: [
          { tool: "read", args: { path: "index.html" } },
          { tool: "read", args: { path: "style.css" } },
          {
            final: {
              json: {
                summary: "Pagina e stile presenti sul branch integrato",
                checks: {
                  $each: "input.criteria",
                  $as: {
                    criterion: "{{item}}",
                    status: "passed",
                    coverage: "complete",
                    limitations: [],
                    evidence: "read index.html e read style.css: entrambi presenti",
                  },
                },
              },
            },
          },
        ],
      },
      { match: '"suppliedLessons"', steps: [{ final: { json: { lessons: [] } } }] },
      testerPassingTurn("news.html", "news.html letto nel worktree del task", "read news.html: contiene le notizie"),
      executeTurn("Scrivi news.html con le notizie del sito.", "Il Costruttore è l'esecutore scelto dal piano."),
      {
        match: "Incarico di Tobbin",
        steps: [{ tool: "write_file", args: { path: "news.html", content: NEWS } }, { final: "Notizie scritte." }],
      },
      {
        match: '"comments"',
        steps: [{ final: { json: { checklist: ["news.html contiene le notizie del sito"] } } }],
      },
      {
        match: '"skills"',
        steps: [
          {
            final: {
              json: {
                executorAgentId: "{{input.agents.0.id}}",
                reviewerAgentId: "{{input.agents.1.id}}",
                reason: "Il Costruttore esegue, il Pianificatore verifica.",
              },
            },
          },
        ],
      },
    ],
  },
};

// The first phase is behind us; the last one starts today, so its task may run now.
const day = (offset) => new Date(Date.now() + offset * 86_400_000).toISOString().slice(0, 10);

const document = {
  objective: "Pubblicare il sito",
  mode: "milestones",
  assumptions: [],
  phases: [
    {
      key: "base",
      title: "Base del sito",
      goal: "Una pagina iniziale",
      startDate: day(-14),
      endDate: day(-3),
      acceptanceCriteria: ["La pagina iniziale si apre"],
      release: null,
      tasks: [
        {
          key: "home",
          title: "Pagina iniziale",
          description: "Scrivere la pagina iniziale",
          inputs: [],
          deliverables: ["index.html"],
          startDate: day(-14),
          endDate: day(-10),
          acceptanceCriteria: ["index.html esiste"],
          dependsOnKeys: [],
          existingTaskId: null,
        },
        {
          key: "style",
          title: "Stile",
          description: "Aggiungere il foglio di stile",
          inputs: [],
          deliverables: ["style.css"],
          startDate: day(-10),
          endDate: day(-3),
          acceptanceCriteria: ["style.css esiste"],
          dependsOnKeys: ["home"],
          existingTaskId: null,
        },
      ],
    },
    {
      key: "later",
      title: "Dopo",
      goal: "Più avanti",
      startDate: day(0),
      endDate: day(7),
      acceptanceCriteria: ["Più avanti"],
      release: null,
      tasks: [
        {
          key: "news",
          title: "Notizie",
          description: "Una pagina di notizie",
          inputs: [],
          deliverables: ["news.html"],
          startDate: day(0),
          endDate: day(5),
          acceptanceCriteria: ["news.html esiste"],
          dependsOnKeys: [],
          existingTaskId: null,
        },
      ],
    },
  ],
  traceability: [],
};

let served;
let repo;
let browser;
let place;
let page;

before(async () => {
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  repo = await scratchRepository("plinthwick-plan-repo-");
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
  const agent = (name) =>
    ada.rest.rpc("create_account_agent", {
      p_account_id: accountId,
      p_draft: { name, provider: "scripted", model: "scripted" },
    });
  const planner = await agent("Pianificatore");
  const builder = await agent("Costruttore");
  place = { ada, accountId, projectId, plannerId: planner.id, builderId: builder.id };

  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "autopilot-road"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-plan-road-",
  });
});

after(async () => {
  await browser?.close().catch(() => undefined);
  await served?.stop();
  await repo?.remove();
});

function operatorWrite(method, table, filter, values) {
  const key = process.env.PLINTHWICK_SERVICE_KEY;
  return fetch(`${backendSettings().url}/rest/v1/${table}?${filter}`, {
    method,
    headers: { apikey: key, Authorization: `Bearer ${key}`, "Content-Type": "application/json" },
    body: JSON.stringify(values),
  }).then(async (response) => assert.ok(response.ok, `${method} ${table}: ${await response.text()}`));
}

const planRow = async () =>
  (
    await place.ada.rest.select(
      "project_plans",
      `select=id,version,status,root_task_id,action,action_status,action_queue,error,claimed_by&project_id=eq.${place.projectId}`,
    )
  )[0];

describe("an approved plan", () => {
  it("becomes actions that the plan worker claims with a lease and carries out", async () => {
    const { rest } = place.ada;
    const saved = await rest.rpc("save_project_plan_version", {
      p_project_id: place.projectId,
      p_document: document,
      p_planner_agent_id: place.plannerId,
      p_note: "Prima versione",
      p_expected_version: null,
    });
    await rest.rpc("approve_project_plan", { p_plan_id: saved.id, p_expected_version: 1 });
    await rest.rpc("request_project_plan_start", {
      p_plan_id: saved.id,
      p_expected_version: 1,
      p_phase_key: "base",
      p_task_key: null,
    });
    const started = await planRow();
    assert.equal(started.action.kind, "prepare_branch");
    assert.equal(started.action.task_id, started.root_task_id);

    browser = await startBrowser();
    page = await browser.context.newPage();
    const params = new URLSearchParams({
      email: place.ada.email,
      password: place.ada.password,
      project: place.projectId,
      folder: repo.dir,
    });
    await page.goto(`${served.pageUrl}?${params}`);
    await page.getByTestId("user").filter({ hasText: /\S/ }).waitFor({ timeout: 30_000 });

    const [root] = await eventually(
      () =>
        rest.select("tasks", `select=id,name,git_branch,git_base_branch,git_head_commit&id=eq.${started.root_task_id}`),
      ([task]) => Boolean(task?.git_branch),
      "the plan's feature branch was made and recorded on the root task",
      60_000,
    );
    assert.equal(root.name, "Piano · Pubblicare il sito");
    assert.equal(root.git_base_branch, "main");
    assert.equal(repo.git("rev-parse", root.git_branch), repo.git("rev-parse", "main"));

    const finished = await eventually(
      planRow,
      (plan) => plan.action?.kind === "assign_task" && plan.action_status === "completed" && !plan.action_queue.length,
      "both tasks of the phase were assigned",
      60_000,
    );
    assert.equal(finished.error, null);
    assert.equal(finished.claimed_by, place.ada.id, "the lease was this computer's");
    const links = await rest.select(
      "project_plan_tasks",
      `select=task_key,task_id,executor_agent_id,reviewer_agent_id&plan_id=eq.${saved.id}&order=task_key`,
    );
    assert.deepEqual(
      links.map((link) => [link.task_key, link.executor_agent_id, link.reviewer_agent_id]),
      [
        ["home", place.builderId, place.plannerId],
        ["style", place.builderId, place.plannerId],
      ],
      "only the started phase's tasks, each with the planner's choice",
    );
    const agents = await rest.select(
      "task_agent_assignees",
      `select=task_id,agent_id&task_id=in.(${links.map((link) => link.task_id).join(",")})`,
    );
    assert.equal(agents.length, 2);
    assert.ok(
      agents.every((row) => row.agent_id === place.builderId),
      "the executor is each task's agent",
    );
    const activity = JSON.parse(await page.getByTestId("activity").innerText());
    assert.equal(activity.error, null);
  });

  it("integrates the verified tasks into the feature branch and checks the integrated phase", async () => {
    const { rest } = place.ada;
    const plan = await planRow();
    const [root] = await rest.select("tasks", `select=id,git_branch,git_head_commit&id=eq.${plan.root_task_id}`);
    const links = await rest.select("project_plan_tasks", `select=task_key,task_id&plan_id=eq.${plan.id}`);
    const taskOf = (key) => links.find((link) => link.task_key === key).task_id;
    // Each task's builder left a commit on a branch of its own, from the feature branch.
    for (const [key, file] of [
      ["home", "index.html"],
      ["style", "style.css"],
    ]) {
      const branch = `piano/${key}`;
      repo.git("branch", branch, root.git_branch);
      repo.git("checkout", "-q", branch);
      await writeFile(path.join(repo.dir, file), `${key}\n`);
      repo.git("add", file);
      repo.git("commit", "-q", "-m", key);
      repo.git("checkout", "-q", "main");
      await rest.rpc("record_task_git_link", {
        p_account_id: place.accountId,
        p_task_id: taskOf(key),
        p_branch: branch,
        p_base_branch: root.git_branch,
        p_base_commit: root.git_head_commit,
        p_head_commit: repo.git("rev-parse", branch),
        p_agent_chat_id: null,
      });
    }
    // The tester passes the first; a person approves the second's checklist by hand.
    await operatorWrite("POST", "office_task_reviews", "", {
      task_id: taskOf("home"),
      project_id: place.projectId,
      account_id: place.accountId,
      status: "running",
    });
    await operatorWrite("PATCH", "office_task_reviews", `task_id=eq.${taskOf("home")}`, { status: "passed" });
    const [style] = await rest.select("tasks", `select=updated_at&id=eq.${taskOf("style")}`);
    await rest.rpc("approve_task_review_checklist", {
      p_account_id: place.accountId,
      p_task_id: taskOf("style"),
      p_expected_updated_at: style.updated_at,
      p_checklist: [{ id: "5f0c3a52-7d2e-4c1b-9a36-2b8e4f1d6c70", text: "style.css è collegato", checked: true }],
      p_notes: null,
    });
    await page.evaluate(() => window.dispatchEvent(new Event("plinthwick-tasks-changed")));

    const [phase] = await eventually(
      () => rest.select("project_plan_phases", `select=status,report,error&plan_id=eq.${plan.id}&phase_key=eq.base`),
      ([row]) => row?.status === "verified" || row?.status === "blocked",
      "the integrated phase was checked",
      120_000,
    );
    assert.equal(phase.status, "verified", `the phase is verified: ${phase.error} ${(await planRow()).error}`);
    assert.deepEqual(
      phase.report.checks.map((check) => [check.criterion, check.status]),
      [
        ["La pagina iniziale si apre", "passed"],
        ["style.css è collegato", "passed"],
      ],
      "the phase's criterion and the one the person approved by hand",
    );
    const [feature] = await rest.select("tasks", `select=git_branch,git_head_commit&id=eq.${plan.root_task_id}`);
    assert.equal(phase.report.verifiedHead, feature.git_head_commit);
    assert.equal(repo.git("rev-parse", feature.git_branch), feature.git_head_commit);
    assert.equal(repo.git("show", `${feature.git_branch}:index.html`), "home");
    assert.equal(repo.git("show", `${feature.git_branch}:style.css`), "style");
    assert.equal(repo.git("rev-parse", "main"), root.git_head_commit, "main is left as it was");
    const after = await planRow();
    assert.equal(after.status, "approved", "a phase is left, so the plan is not ready for its final merge");
    assert.equal(after.error, null);
  });

  it("takes the last phase's task from the queue column into the feature branch by itself, with Autopilot on", async () => {
    const { rest } = place.ada;
    const plan = await planRow();
    const mainBefore = repo.git("rev-parse", "main");
    await rest.rpc("configure_tobbin_member", {
      p_account_id: place.accountId,
      p_provider: "scripted",
      p_model: "scripted",
      p_description: null,
      p_capability_profile: null,
      p_quality_review_max_corrections: 0,
    });
    const tester = await rest.rpc("create_account_agent", {
      p_account_id: place.accountId,
      p_draft: { name: "Verificatore", provider: "scripted", model: "scripted" },
    });
    await fetch(`${backendSettings().url}/rest/v1/office_autonomy_rules`, {
      method: "POST",
      headers: rest.headers,
      body: JSON.stringify({
        account_id: place.accountId,
        user_id: place.ada.id,
        project_id: place.projectId,
        enabled: true,
        tester_agent_id: tester.id,
      }),
    }).then(async (response) => assert.ok(response.ok, `autopilot is on: ${await response.text()}`));
    await rest.rpc("request_project_plan_start", {
      p_plan_id: plan.id,
      p_expected_version: 1,
      p_phase_key: "later",
      p_task_key: null,
    });
    await page.evaluate(() => window.dispatchEvent(new Event("plinthwick-tasks-changed")));
    const [news] = await eventually(
      () =>
        rest.select("project_plan_tasks", `select=task_id,executor_agent_id&plan_id=eq.${plan.id}&task_key=eq.news`),
      ([link]) => Boolean(link?.executor_agent_id),
      "the planner assigned the last phase's task",
      60_000,
    );
    assert.equal(news.executor_agent_id, place.builderId);
    // The task enters the queue column; from here on nobody touches it.
    await rest.rpc("move_task_board_atomic", {
      p_account_id: place.accountId,
      p_task_id: news.task_id,
      p_column_id: "da_fare",
    });
    await page.evaluate(() => window.dispatchEvent(new Event("plinthwick-tasks-changed")));

    const [phase] = await eventually(
      () => rest.select("project_plan_phases", `select=status,report,error&plan_id=eq.${plan.id}&phase_key=eq.later`),
      ([row]) => row?.status === "verified" || row?.status === "blocked",
      "the last phase was integrated and checked",
      240_000,
    ).catch(async (failure) => {
      // Name where the task stopped: its review row, its card and what the scheduler was doing.
      const [row] = await rest.select("office_task_reviews", `select=*&task_id=eq.${news.task_id}`);
      const [card] = await rest.select("tasks", `select=status,git_branch,git_head_commit&id=eq.${news.task_id}`);
      const activity = await page.getByTestId("activity").innerText();
      failure.message += `\nreview: ${JSON.stringify(row)}\ntask: ${JSON.stringify(card)}\nplan: ${JSON.stringify(await planRow())}\nscheduler: ${activity}`;
      throw failure;
    });
    assert.equal(phase.status, "verified", `the phase is verified: ${phase.error} ${(await planRow()).error}`);
    const [review] = await rest.select("office_task_reviews", `select=status,report&task_id=eq.${news.task_id}`);
    assert.equal(review.status, "passed", "the tester passed the task");
    const [task] = await rest.select(
      "tasks",
      `select=git_branch,git_head_commit,review_checklist&id=eq.${news.task_id}`,
    );
    assert.deepEqual(
      task.review_checklist.map((item) => [item.text, item.checked]),
      [["news.html contiene le notizie del sito", true]],
      "the persona's checklist, ticked by the tester's report",
    );
    const [feature] = await rest.select("tasks", `select=git_branch,git_head_commit&id=eq.${plan.root_task_id}`);
    assert.equal(repo.git("show", `${feature.git_branch}:news.html`) + "\n", NEWS);
    assert.equal(
      repo.git("merge-base", "--is-ancestor", task.git_head_commit, feature.git_head_commit),
      "",
      "the task's commit is in the feature branch",
    );
    assert.equal(phase.report.verifiedHead, feature.git_head_commit);
    assert.equal(repo.git("rev-parse", "main"), mainBefore, "main is left as it was");
    const after = await planRow();
    assert.deepEqual([after.status, after.error], ["ready", null], "ready for the final merge, left to a person");
  });
});
