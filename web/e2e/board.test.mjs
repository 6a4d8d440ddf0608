// The board against the real local backend: cards created, dragged across
// and within columns (stored, and seen live by a second tab), a batch
// archived and brought back, a filter in the URL, a refused move and the
// selected task's panel with its comments and its agent's chat.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startBrowser, startWebServer } from "./harness.mjs";
import { backendSettings, createPlainTask, createWorkingUser, signedInRest } from "./backend.mjs";

const run = Date.now().toString(36);
const owner = { email: `board-${run}@example.test`, password: "board-password-1" };

let server;
let browser;
let page;
let other;
let rest;
let accountId;
let projectId;
let boardUrl;

async function signIn(target) {
  await target.goto(server.url + "/login");
  await target.locator("#email").fill(owner.email);
  await target.locator("#password").fill(owner.password);
  await target.locator("form").getByRole("button", { name: "Accedi" }).click();
  await target.waitForURL((url) => url.pathname === "/dashboard", { timeout: 15_000 });
}

const column = (target, key) => target.getByTestId(`board-column-${key}`);
const card = (target, name) =>
  target
    .getByTestId("task-card")
    .filter({ has: target.getByTestId("task-card-name").getByText(name, { exact: true }) });
const namesIn = (target, key) => column(target, key).getByTestId("task-card-name").allInnerTexts();

async function taskRow(name) {
  const [row] = await rest.select(
    "tasks",
    `select=id,status,archived_at,task_number,agent_context_reset_at&project_id=eq.${projectId}&name=eq.${encodeURIComponent(name)}`,
  );
  return row;
}

async function insertRow(table, row) {
  const response = await fetch(`${backendSettings().url}/rest/v1/${table}`, {
    method: "POST",
    headers: { ...rest.headers, Prefer: "return=representation" },
    body: JSON.stringify(row),
  });
  const text = await response.text();
  assert.ok(response.ok, `${table}: ${response.status} ${text}`);
  return JSON.parse(text)[0];
}

async function boardOrder(key) {
  const rows = await rest.select(
    "task_board_states",
    `select=task_id,sort_order,tasks(name)&project_id=eq.${projectId}&column_id=eq.${key}&order=sort_order`,
  );
  return rows.map((row) => row.tasks.name);
}

/** Waits until the check passes (the backend is written to after the page shows the move). */
async function eventually(check, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await check();
    } catch (failure) {
      if (Date.now() > deadline) throw failure;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

/** Presses a card, moves past the drag threshold in steps and releases over the point. */
async function drag(target, from, to) {
  // Boxes are measured once the boot splash is gone and the page's window has finished opening.
  await target.getByTestId("app-boot-splash").waitFor({ state: "detached" });
  await target.locator("[data-testid=page-overlay]:not([data-overlay-motion])").waitFor();
  const start = await from.boundingBox();
  await target.mouse.move(start.x + start.width / 2, start.y + start.height / 2);
  await target.mouse.down();
  await target.mouse.move(start.x + start.width / 2 + 10, start.y + start.height / 2 + 10, { steps: 3 });
  await target.mouse.move(to.x, to.y, { steps: 12 });
  await target.getByTestId("drag-copy").waitFor();
  await target.mouse.move(to.x, to.y + 1);
  await target.mouse.up();
}

/** A column's "Aggiungi" opens the new task dialog, which creates the task in that column. */
async function createInColumn(target, key, name) {
  await column(target, key).getByRole("button", { name: "Aggiungi" }).click();
  const dialog = target.getByRole("dialog", { name: "Nuova attività" });
  await dialog.getByLabel("Titolo").fill(name);
  await dialog.getByRole("button", { name: "Crea", exact: true }).click();
  await dialog.waitFor({ state: "detached" });
  await card(target, name).and(column(target, key).getByTestId("task-card")).waitFor();
}

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  await createWorkingUser(owner.email, owner.password, "Studio Board");
  rest = await signedInRest(owner.email, owner.password);
  [{ id: accountId }] = await rest.select("accounts", "select=id");
  projectId = await rest.rpc("create_project", {
    project_name: "Cantiere",
    project_description: "",
    p_expected_account_id: accountId,
  });
  boardUrl = `${server.url}/projects/${projectId}`;
  page = await browser.context.newPage();
  await signIn(page);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the project board", () => {
  it("creates tasks from the empty board's welcome and from a column's footer, each after the last", async () => {
    await page.goto(boardUrl);
    const welcome = page.getByTestId("empty-board");
    await welcome.getByText("UN NUOVO INIZIO").waitFor();
    await welcome.getByRole("button", { name: "Crea un’attività" }).click();
    const dialog = page.getByRole("dialog", { name: "Nuova attività" });
    await dialog.getByLabel("Titolo").fill("Uno");
    await dialog.getByRole("button", { name: "Crea", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
    await card(page, "Uno").waitFor();
    await createInColumn(page, "backlog", "Due");
    await createInColumn(page, "backlog", "Tre");
    assert.deepEqual((await namesIn(page, "backlog")).sort(), ["Due", "Tre", "Uno"]);
    assert.equal((await taskRow("Due")).status, "backlog");
    const orders = await rest.select("tasks", `select=name,sort_order&project_id=eq.${projectId}&order=sort_order`);
    assert.deepEqual(
      orders.map((row) => [row.name, row.sort_order]),
      [
        ["Uno", 0],
        ["Due", 1],
        ["Tre", 2],
      ],
    );
  });

  it("shows an assignee who has the application open as online", async () => {
    await card(page, "Uno")
      .getByLabel(/^Assegnatario: .+, online$/)
      .waitFor();
  });

  it("drags a card to another column and reorders a column; a second tab sees the moves live", async () => {
    other = await browser.context.newPage();
    await other.goto(boardUrl);
    await card(other, "Uno").waitFor();
    // A tab in the background gets no frames; the drags happen in the front one.
    await page.bringToFront();

    const target = await column(page, "da_fare").boundingBox();
    await drag(page, card(page, "Uno"), { x: target.x + target.width / 2, y: target.y + 80 });
    await card(page, "Uno").and(column(page, "da_fare").getByTestId("task-card")).waitFor();
    await eventually(async () => assert.equal((await taskRow("Uno")).status, "da_fare"));
    await column(other, "da_fare").getByText("Uno").waitFor();

    const before = await namesIn(page, "backlog");
    const [top, bottom] = before;
    const topBox = await card(page, top).boundingBox();
    await drag(page, card(page, bottom), { x: topBox.x + topBox.width / 2, y: topBox.y + 4 });
    await eventually(async () => assert.deepEqual(await namesIn(page, "backlog"), [bottom, top]));
    await eventually(async () => assert.deepEqual(await boardOrder("backlog"), [bottom, top]));
    await eventually(async () => assert.deepEqual(await namesIn(other, "backlog"), [bottom, top]));
  });

  it("archives a selection together and brings it back with the toast's undo", async () => {
    await page.getByRole("button", { name: "Selezione multipla" }).click();
    await card(page, "Due").click();
    await card(page, "Tre").click();
    assert.equal(await page.getByTestId("batch-status").innerText(), "2 attività selezionate");
    await page
      .getByRole("toolbar", { name: "Azioni sulle attività selezionate" })
      .getByRole("button", { name: "Archivia" })
      .click();
    const toast = page.locator("[data-sonner-toast]").filter({ hasText: "2 attività archiviate" });
    await toast.waitFor();
    assert.equal(await card(page, "Due").count(), 0);
    await eventually(async () => assert.ok((await taskRow("Tre")).archived_at));
    await toast.getByRole("button", { name: "Annulla" }).click();
    await card(page, "Due").waitFor();
    await card(page, "Tre").waitFor();
    await eventually(async () => assert.equal((await taskRow("Tre")).archived_at, null));
    await page.getByRole("button", { name: "Annulla selezione" }).click();
  });

  it("reads its filter from the URL: a task number finds that task only", async () => {
    const { task_number: number } = await taskRow("Tre");
    await page.goto(`${boardUrl}?q=${encodeURIComponent(`#${number}`)}`);
    await card(page, "Tre").waitFor();
    assert.equal(await page.getByTestId("task-card").count(), 1);
    assert.equal(await page.getByRole("searchbox").or(page.getByLabel("Cerca attività")).inputValue(), `#${number}`);
    await page.getByLabel("Cerca attività").fill("");
    await eventually(async () => assert.equal(new URL(page.url()).searchParams.has("q"), false));
    await card(page, "Uno").waitFor();
  });

  it("shows the selected task's comments, or its agent's chat when the agent has spoken", async () => {
    const uno = await taskRow("Uno");
    const chat = await insertRow("ai_chats", {
      account_id: accountId,
      project_id: projectId,
      task_id: uno.id,
      title: "Uno",
      kind: "task",
    });
    await insertRow("ai_messages", { chat_id: chat.id, role: "user", content: "Inizia dal modulo di stampa" });
    await insertRow("ai_messages", {
      chat_id: chat.id,
      role: "assistant",
      content: "Fatto: il modulo stampa in A4.",
      metadata: { agent_name: "Robo" },
    });

    await card(page, "Tre").click();
    const panel = page.getByTestId("task-side-panel");
    // The panel's own tabs; the comments panel inside has a tab row of its own.
    const tabs = panel.getByRole("tablist").first();
    await tabs.getByRole("tab", { name: "Commenti", selected: true }).waitFor();
    await panel.getByPlaceholder(/Scrivi un commento/).fill("Serve una revisione");
    await panel.getByRole("button", { name: "Commenta" }).click();
    await panel.locator("span").getByText("Serve una revisione", { exact: true }).first().waitFor();
    const tre = await taskRow("Tre");
    await eventually(async () =>
      assert.deepEqual(
        (await rest.select("task_comments", `select=content&task_id=eq.${tre.id}`)).map((row) => row.content),
        ["Serve una revisione"],
      ),
    );

    await card(page, "Uno").click();
    await tabs.getByRole("tab", { name: "Agente AI", selected: true }).waitFor();
    await panel.getByText("Fatto: il modulo stampa in A4.").waitFor();
    await panel.getByText("Inizia dal modulo di stampa").waitFor();
    // A tab picked for a task stays picked for it.
    await tabs.getByRole("tab", { name: "Commenti" }).click();
    await card(page, "Tre").click();
    await card(page, "Uno").click();
    await tabs.getByRole("tab", { name: "Commenti", selected: true }).waitFor();
    await panel.getByRole("button", { name: "Chiudi dettaglio task" }).click();
  });

  it("offers the answers' actions in the agent tab: the latest answer of a task in review sends it back", async () => {
    const { id: taskId } = await createPlainTask(rest, {
      accountId,
      projectId,
      name: "Verifica",
      startDate: "2026-01-01",
      endDate: "2026-12-31",
      status: "revisione",
    });
    const chat = await insertRow("ai_chats", {
      account_id: accountId,
      project_id: projectId,
      task_id: taskId,
      title: "Task",
      kind: "task",
    });
    // Stored one after the other, so the second is the latest answer.
    const answer = (content) =>
      insertRow("ai_messages", { chat_id: chat.id, role: "assistant", content, metadata: { agent_name: "Robo" } });
    await answer("Prima bozza pronta.");
    await answer("La verifica è **pronta** per la review.");

    await page.goto(boardUrl);
    await card(page, "Verifica").click();
    const panel = page.getByTestId("task-side-panel");
    const answers = panel.locator('[data-role="assistant"]');
    await answers.last().getByText("pronta", { exact: true }).waitFor();
    assert.equal(await answers.last().locator("strong").innerText(), "pronta", "the answer is shown as Markdown");
    assert.equal(
      await answers.first().getByRole("button", { name: "Rigetta" }).count(),
      0,
      "only the latest offers it",
    );
    await answers.last().getByRole("button", { name: "Rigetta" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("textbox").fill("Manca il riepilogo.");
    await dialog.getByRole("button", { name: "Rigetta" }).click();
    await eventually(async () => assert.equal((await taskRow("Verifica")).status, "da_fare"));
    const comments = await rest.select("task_comments", `select=content&task_id=eq.${taskId}`);
    assert.ok(comments.some((comment) => comment.content.endsWith("Manca il riepilogo.")));
    await panel.getByRole("button", { name: "Chiudi dettaglio task" }).click();
  });

  it("refuses to reset a git task's agent work where the project has no folder, and changes nothing", async () => {
    await card(page, "Tre").click();
    const panel = page.getByTestId("task-side-panel");
    await panel.getByRole("button", { name: "Reset task" }).click();
    await page.locator("[data-slot=confirm-dialog]").getByRole("button", { name: "Reset task" }).click();
    await page
      .locator("[data-sonner-toast]")
      .filter({ hasText: "Tre: indica la cartella locale del progetto" })
      .waitFor();
    assert.equal((await taskRow("Tre")).agent_context_reset_at ?? null, null);
    await panel.getByRole("button", { name: "Chiudi dettaglio task" }).click();
  });

  it("refuses to start an agent's run from the run column and puts the card back", async () => {
    const agent = await rest.rpc("create_account_agent", { p_account_id: accountId, p_draft: { name: "Robo" } });
    const payload = {
      name: "Robot",
      description: null,
      start_date: "2026-01-01",
      end_date: "2026-01-01",
      color: "#26314e",
      status: "backlog",
      progress: 0,
      sort_order: 9,
      parent_task_id: null,
      code: true,
      create_git_branch: false,
      git_base_branch: null,
      difficulty: "medium",
      review_checklist: [],
      review_notes: "",
    };
    await rest.rpc("create_task_atomic", {
      p_account_id: accountId,
      p_project_id: projectId,
      p_task_id: null,
      p_task_data: payload,
      p_dependencies: [],
      p_assignee_ids: [],
      p_agent_ids: [agent.id],
    });
    await column(page, "backlog").getByText("Robot").waitFor();
    // Read afresh, so the card certainly carries its agent.
    await page.reload();
    await column(page, "backlog").getByText("Robot").waitFor();
    await page.getByTestId("app-boot-splash").waitFor({ state: "detached" });
    await page.locator("[data-testid=page-overlay]:not([data-overlay-motion])").waitFor();
    const run = await column(page, "in_corso").boundingBox();
    await drag(page, card(page, "Robot"), { x: run.x + run.width / 2, y: run.y + 80 });
    await page
      .locator("[data-sonner-toast]")
      .filter({ hasText: "le esecuzioni degli agenti non sono disponibili" })
      .waitFor();
    await column(page, "backlog").getByText("Robot").waitFor();
    assert.equal(await column(page, "in_corso").getByTestId("task-card").count(), 0);
    assert.equal((await taskRow("Robot")).status, "backlog");
  });

  it("sends a message from the agent tab to the task's agent on a computer the user picks", async () => {
    // This browser cannot run agents: the work goes to a desktop runner of the user's that has the project.
    const [agent] = await rest.select("agents", `select=id&account_id=eq.${accountId}&name=eq.Robo`);
    const patched = await fetch(`${backendSettings().url}/rest/v1/agents?id=eq.${agent.id}`, {
      method: "PATCH",
      headers: rest.headers,
      body: JSON.stringify({ provider: "codex", model: "gpt-5" }),
    });
    assert.ok(patched.ok, await patched.text());
    const answer = await rest.rpc("touch_desktop_runner", {
      p_device_id: `board-device-${run}`,
      p_label: "PC di prova",
      p_platform: "linux",
      p_shared_account_ids: [],
      p_providers: ["codex"],
      p_remote_providers: [],
      p_project_ids: [projectId],
      p_isolation: "none",
    });
    const panel = page.getByTestId("task-side-panel");
    await card(page, "Robot").click();
    await panel.getByRole("tab", { name: "Agente AI" }).first().click();
    // Agent mode: the message is work for the agent, not a question.
    await panel.getByRole("radio", { name: "Agente", exact: true }).click();
    const box = panel.getByRole("textbox", { name: "Messaggio all’agente" });
    // "@" offers the account's agents.
    await box.fill("@Ro");
    await panel.getByRole("option", { name: "Robo" }).waitFor();
    await box.fill("Aggiungi il piè di pagina");
    await box.press("Control+Enter");
    // The picker may already cover the panel (its box then leaves the accessibility tree): the box is read once it is answered.
    await page.getByTestId("runner-picker").getByTestId("picker-runner").filter({ hasText: "PC di prova" }).click();
    assert.equal(await box.inputValue(), "");
    const robot = await taskRow("Robot");
    const [request] = await eventually(async () => {
      const rows = await rest.select(
        "agent_run_requests",
        `select=runner_id,agent_id,message,status&task_id=eq.${robot.id}`,
      );
      assert.equal(rows.length, 1);
      return rows;
    });
    assert.deepEqual(request, {
      runner_id: answer.desktop_runner.id,
      // None mentioned: the computer serving it runs the task's own agents.
      agent_id: null,
      message: "Aggiungi il piè di pagina",
      status: "pending",
    });
  });

  it("starts the queue on the computer that has the project, where agents cannot run in the browser", async () => {
    const [agent] = await rest.select("agents", `select=id&account_id=eq.${accountId}&name=eq.Robo`);
    await rest.rpc("create_task_atomic", {
      p_account_id: accountId,
      p_project_id: projectId,
      p_task_id: null,
      p_task_data: {
        name: "In coda",
        description: null,
        start_date: "2026-01-01",
        end_date: "2026-01-01",
        color: "#26314e",
        status: "da_fare",
        progress: 0,
        sort_order: 0,
        parent_task_id: null,
        code: true,
        create_git_branch: false,
        git_base_branch: null,
        difficulty: "medium",
        review_checklist: [],
        review_notes: "",
      },
      p_dependencies: [],
      p_assignee_ids: [],
      p_agent_ids: [agent.id],
    });
    await page.goto(boardUrl);
    // The project page's header holds the board's queue button.
    const button = page.getByTestId("project-page").getByRole("button", { name: "Coda (1)" });
    await button.and(page.getByTitle("Avvia la coda su PC di prova")).waitFor();
    await button.click();
    await page.locator("[data-sonner-toast]").filter({ hasText: "Avvio la coda su PC di prova…" }).waitFor();
    const [queueRun] = await eventually(async () => {
      const rows = await rest.select("desktop_queue_runs", "select=project_ids,status");
      assert.equal(rows.length, 1);
      return rows;
    });
    assert.deepEqual(queueRun, { project_ids: [projectId], status: "pending" });
  });

  it("keeps boards in the page outside the desktop application: the tear-off window's page leads to the board", async () => {
    await page.goto(`${server.url}/board-window`);
    await page.waitForURL((url) => url.pathname === "/kanban");
    await page.getByTestId("board-page").getByRole("heading", { name: "Board globale" }).waitFor();
    await card(page, "Uno").waitFor();
    assert.equal(await page.getByTestId("board-tear-off-handle").count(), 0);
  });
});
