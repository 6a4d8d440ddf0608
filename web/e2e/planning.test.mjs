// The workspace's planning pages against the real local backend: my tasks,
// statistics, the portfolio Gantt and the archive show tasks made through
// the procedures; a restored task is back on its board; a calendar event
// made by one member shows for another, and one made in the editor shows
// in the grid.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { joinProject, newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let ownerBrowser;
let memberBrowser;
let owner;
let member;
let accountId;
let projectId;
const tasks = {};

function localDay(offset = 0) {
  const date = new Date();
  date.setDate(date.getDate() + offset);
  const pad = (value) => String(value).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

async function createTask(name, fields = {}) {
  const task = await owner.rest.rpc("create_task_atomic", {
    p_account_id: accountId,
    p_project_id: projectId,
    p_task_id: null,
    p_task_data: {
      name,
      description: null,
      start_date: fields.start ?? localDay(-1),
      end_date: fields.end ?? localDay(0),
      color: "#26314e",
      status: "backlog",
      progress: fields.progress ?? 0,
      sort_order: 0,
      parent_task_id: null,
      code: false,
      create_git_branch: false,
      git_base_branch: null,
      difficulty: "medium",
      review_checklist: [],
      review_notes: "",
    },
    p_dependencies: [],
    p_assignee_ids: fields.assignees ?? [],
    p_agent_ids: [],
  });
  return (Array.isArray(task) ? task[0] : task).id;
}

before(async () => {
  server = await startWebServer();
  [ownerBrowser, memberBrowser] = await Promise.all([startBrowser(), startBrowser()]);
  owner = await newPerson("planner");
  member = await newPerson("teammate");
  accountId = owner.account.id;
  projectId = await owner.rest.rpc("create_project", {
    project_name: "Piano Nord",
    project_description: null,
    p_expected_account_id: accountId,
  });
  await joinProject(owner, member, projectId);
  tasks.mine = await createTask("Preventivo", { assignees: [owner.id], progress: 40 });
  tasks.later = await createTask("Collaudo", { start: localDay(2), end: localDay(9) });
  tasks.archived = await createTask("Vecchio sopralluogo");
  await owner.rest.rpc("archive_task_atomic", { p_account_id: accountId, p_task_id: tasks.archived });
  await Promise.all([signInOnce(ownerBrowser, server.url, owner), signInOnce(memberBrowser, server.url, member)]);
});

after(async () => {
  await Promise.all([ownerBrowser?.close(), memberBrowser?.close()]);
  await server?.stop();
});

describe("planning pages", () => {
  it("lists the task assigned to me, due today", async () => {
    const page = await ownerBrowser.context.newPage();
    await page.goto(`${server.url}/my-tasks`);
    const card = page.locator(`[data-testid="my-task"][data-task-id="${tasks.mine}"]`);
    await card.waitFor();
    assert.equal(await card.getAttribute("data-due"), "today");
    assert.equal(await page.locator('[data-testid="my-task"]').count(), 1);
    await page.getByTestId("due-card-overdue").click();
    await page.getByText("Nessuna task corrisponde ai filtri.").waitFor();
    await page.close();
  });

  it("counts every task of the account in the statistics, archived ones included", async () => {
    const page = await ownerBrowser.context.newPage();
    await page.goto(`${server.url}/stats`);
    await page.getByTestId("stat-count-total").getByText("3", { exact: true }).waitFor();
    await page.getByTestId("stat-count-archived").getByText("1", { exact: true }).waitFor();
    await page.getByTestId("stat-due-today").getByText("1", { exact: true }).first().waitFor();
    await page.getByTestId("status-ring").waitFor();
    await page.close();
  });

  it("draws the project on the portfolio Gantt, as a summary and as its phases", async () => {
    const page = await ownerBrowser.context.newPage();
    await page.goto(`${server.url}/gantt`);
    const summary = page.locator(`[data-testid="portfolio-summary-bar"][data-project-id="${projectId}"]`);
    await summary.waitFor();
    assert.equal(await summary.getAttribute("data-start"), localDay(-1));
    assert.equal(await summary.getAttribute("data-end"), localDay(9));
    await page.getByRole("button", { name: "Fasi" }).click();
    await eventually(
      () => page.locator('[data-testid="portfolio-phase-bar"]').count(),
      (count) => count === 2,
      "the two open tasks as phases",
    );
    await page.close();
  });

  it("restores an archived task, which is back on its board", async () => {
    const page = await ownerBrowser.context.newPage();
    await page.goto(`${server.url}/archive`);
    const card = page.locator(`[data-testid="archived-task"][data-task-id="${tasks.archived}"]`);
    await card.waitFor();
    await card.getByTestId("restore-task").click();
    await card.waitFor({ state: "detached" });
    await page.getByTestId("archive-empty").waitFor();
    const [row] = await owner.rest.select("tasks", `select=archived_at&id=eq.${tasks.archived}`);
    assert.equal(row.archived_at, null);
    await page.goto(`${server.url}/projects/${projectId}`);
    await page.locator(`[data-testid="task-card"][data-card-id="${tasks.archived}"]`).first().waitFor();
    await page.close();
  });

  it("shows a member the event another member invited them to", async () => {
    await member.rest.rpc("switch_account", { p_account_id: accountId });
    const start = new Date();
    start.setHours(15, 0, 0, 0);
    const end = new Date(start.getTime() + 3_600_000);
    const response = await fetch(`${process.env.PLINTHWICK_BACKEND_URL}/rest/v1/calendar_events`, {
      method: "POST",
      headers: { ...owner.rest.headers, Prefer: "return=representation" },
      body: JSON.stringify({
        account_id: accountId,
        user_id: owner.id,
        title: "Revisione del piano",
        participant_ids: [member.id],
        all_day: false,
        start_at: start.toISOString(),
        end_at: end.toISOString(),
        time_zone: "Europe/Rome",
      }),
    });
    assert.equal(response.status, 201, await response.text());
    const page = await memberBrowser.context.newPage();
    await page.goto(`${server.url}/calendar`);
    await page.getByTestId("calendar-day-panel").getByText("Revisione del piano").waitFor();
    await page.getByTestId("calendar-day-panel").getByText("Revisione del piano").click();
    await page.getByTestId("event-editor").getByText("Sei tra gli invitati.").waitFor();
    await page.close();
  });

  it("saves an event made in the editor and draws it on its day", async () => {
    const page = await ownerBrowser.context.newPage();
    await page.goto(`${server.url}/calendar`);
    await page.getByTestId("new-event").click();
    const editor = page.getByTestId("event-editor");
    await editor.getByLabel("Titolo").fill("Sopralluogo cantiere");
    await editor.getByTestId("save-event").click();
    await editor.waitFor({ state: "detached" });
    await page
      .locator(`[data-testid="calendar-day"][data-day="${localDay(0)}"]`)
      .getByText("Sopralluogo cantiere")
      .waitFor();
    const rows = await owner.rest.select("calendar_events", "select=title,start_at&title=eq.Sopralluogo%20cantiere");
    assert.equal(rows.length, 1);
    await page.close();
  });
});
