// The project page's Gantt view against the real local backend: a bar
// dragged to new dates is saved, and the page header's undo writes the old
// dates back; a task opened from the chart is edited in the editor dialog,
// and one deleted from there comes back from the undo toast; on a narrow
// window the task list opens over the timeline; the header's new activity
// button opens the view's own dialog, and undo takes the new
// activity back; the rows follow the
// page's URL filters, set from the header's filter bar; in multi-selection
// a click picks a row for the batch actions instead of opening it.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { createPlainTask, createWorkingUser, signedInRest } from "./backend.mjs";
import { eventually } from "./waitFor.mjs";

const run = Date.now().toString(36);
const owner = { email: `gantt-${run}@example.test`, password: "gantt-password-1" };

let server;
let browser;
let page;
let rest;
let projectId;
let taskId;
let accountId;

function localDay(offset = 0) {
  const date = new Date();
  date.setDate(date.getDate() + offset);
  const pad = (value) => String(value).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

const start = localDay(0);
const end = localDay(1);

async function storedDates() {
  const [task] = await rest.select("tasks", `select=start_date,end_date&id=eq.${taskId}`);
  return [task.start_date, task.end_date];
}

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  await createWorkingUser(owner.email, owner.password, "Studio Gantt");
  rest = await signedInRest(owner.email, owner.password);
  [{ id: accountId }] = await rest.select("accounts", "select=id");
  projectId = await rest.rpc("create_project", {
    project_name: "Cantiere Est",
    project_description: null,
    p_expected_account_id: accountId,
  });
  await createPlainTask(rest, { accountId, projectId, name: "Scavi", startDate: start, endDate: end });
  [{ id: taskId }] = await rest.select("tasks", `select=id&project_id=eq.${projectId}`);
  await signInOnce(browser, server.url, owner);
  page = await browser.context.newPage();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the Gantt view", () => {
  it("saves a bar moved by two days, and undo writes the old dates back", async () => {
    await page.goto(`${server.url}/projects/${projectId}`);
    await page.getByTestId("project-view-switcher").getByRole("link", { name: "Gantt" }).click();
    await page.waitForURL((url) => url.pathname === `/projects/${projectId}/gantt`);
    const view = page.getByTestId("gantt-view");
    await view.getByRole("button", { name: "Giorni" }).click();
    const bar = view.locator(`[data-testid="gantt-bar"][data-task-id="${taskId}"]`);
    await bar.waitFor();
    assert.deepEqual([await bar.getAttribute("data-start"), await bar.getAttribute("data-end")], [start, end]);

    const box = await bar.boundingBox();
    const perDay = box.width / 2;
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let step = 1; step <= 8; step += 1) await page.mouse.move(x + (step * 2 * perDay) / 8, y);
    await page.mouse.up();

    assert.equal(await bar.getAttribute("data-start"), localDay(2));
    await view.getByTestId("gantt-save-status").filter({ hasText: "Salvato" }).waitFor();
    assert.deepEqual(await storedDates(), [localDay(2), localDay(3)]);

    // The page's own header holds the tools: the view has no second header.
    assert.equal(await view.locator("header").count(), 0);
    const tools = page.getByRole("group", { name: "Strumenti progetto" });
    await tools.getByRole("button", { name: "Annulla" }).click();
    await page.locator("[data-sonner-toast]").filter({ hasText: "Azione annullata" }).waitFor();
    await eventually(storedDates, ([stored]) => stored === start, "the old dates stored again");
    assert.deepEqual(await storedDates(), [start, end]);
    assert.equal(await bar.getAttribute("data-start"), start);
    assert.equal(await tools.getByRole("button", { name: "Ripeti" }).isDisabled(), false);
  });

  it("edits a task clicked on the chart in the editor dialog, which stays closed once closed", async () => {
    const view = page.getByTestId("gantt-view");
    const bar = view.locator(`[data-testid="gantt-bar"][data-task-id="${taskId}"]`);
    await bar.hover();
    const card = page.getByTestId("gantt-hover-card");
    await card.filter({ hasText: "Scavi" }).waitFor();
    const told = await card.textContent();
    for (const part of ["Cantiere Est", "→", "0%", "Tempo agente: 0s"]) assert.ok(told.includes(part), told);

    await view.locator(`[data-testid="gantt-row"][data-gantt-row="${taskId}"]`).click();
    const dialog = page.getByTestId("task-editor-dialog");
    await dialog.getByTestId("task-detail-heading").filter({ hasText: "Scavi" }).waitFor();
    assert.equal(new URL(page.url()).searchParams.get("task"), taskId);
    await page.keyboard.press("Escape");
    await dialog.getByLabel("Nome", { exact: true }).fill("Scavi e fondazioni");
    await dialog.getByRole("button", { name: "Salva", exact: true }).click();
    await page.locator("[data-sonner-toast]").filter({ hasText: "Attività aggiornata" }).waitFor();
    await eventually(
      async () => (await rest.select("tasks", `select=name&id=eq.${taskId}`))[0].name,
      (name) => name === "Scavi e fondazioni",
      "the new name stored",
    );
    await view.getByTestId("gantt-row").filter({ hasText: "Scavi e fondazioni" }).waitFor();

    await dialog.getByRole("button", { name: "Chiudi" }).last().click();
    await dialog.waitFor({ state: "detached" });
    assert.equal(new URL(page.url()).searchParams.get("task"), null);
  });

  it("deletes from the chart's editor as the chart does, and the undo toast brings the task back", async () => {
    const own = await browser.context.newPage();
    // A project of its own, so the other cases' rows stay as they are.
    const ownProject = await rest.rpc("create_project", {
      project_name: "Cantiere Ovest",
      project_description: null,
      p_expected_account_id: accountId,
    });
    await createPlainTask(rest, {
      accountId,
      projectId: ownProject,
      name: "Recinzione",
      startDate: start,
      endDate: end,
    });
    const stored = () => rest.select("tasks", `select=id&project_id=eq.${ownProject}`);
    const [{ id }] = await eventually(stored, (rows) => rows.length === 1, "the new task");
    await own.goto(`${server.url}/projects/${ownProject}/gantt?task=${id}`);
    const dialog = own.getByTestId("task-editor-dialog");
    await dialog.getByTestId("task-detail-heading").filter({ hasText: "Recinzione" }).waitFor();
    await dialog.getByRole("button", { name: "Elimina", exact: true }).click();
    await own.locator("[data-slot=confirm-dialog]").getByRole("button", { name: "Elimina" }).click();
    await dialog.waitFor({ state: "detached" });
    await eventually(stored, (rows) => rows.length === 0, "the deleted task in the backend");

    await own
      .getByRole("region", { name: /Notifications/ })
      .getByRole("button", { name: "Annulla" })
      .click();
    await own.getByTestId("gantt-view").getByTestId("gantt-row").filter({ hasText: "Recinzione" }).waitFor();
    await eventually(stored, (rows) => rows.length === 1, "the task brought back");
    await own.close();
  });

  it("opens the task list over the timeline on a narrow window", async () => {
    await page.setViewportSize({ width: 600, height: 800 });
    const view = page.getByTestId("gantt-view");
    const list = view.getByTestId("gantt-list");
    await list.waitFor({ state: "hidden" });
    await view.getByRole("button", { name: "Attività", exact: true }).click();
    await list.getByText("Scavi e fondazioni").waitFor();
    await page.setViewportSize({ width: 1280, height: 800 });
    await view.getByRole("button", { name: "Attività", exact: true }).waitFor({ state: "detached" });
    await list.getByText("Scavi e fondazioni").waitFor();
  });

  it("creates a new activity from the page header on the page's own day, and shows its bar", async () => {
    const view = page.getByTestId("gantt-view");
    await page.getByTestId("project-page").getByRole("button", { name: "Nuova attività" }).click();
    const dialog = page.getByRole("dialog", { name: "Nuova attività" });
    await dialog.getByLabel("Titolo").fill("Ponteggi");
    await dialog.getByRole("button", { name: "Crea", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator("[data-sonner-toast]").filter({ hasText: "Attività creata" }).waitFor();
    const [created] = await rest.select("tasks", `select=id,start_date,end_date&name=eq.Ponteggi`);
    const pageDay = await page.evaluate(() => {
      const now = new Date();
      const pad = (value) => String(value).padStart(2, "0");
      return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
    });
    assert.deepEqual([created.start_date, created.end_date], [pageDay, pageDay]);
    const bar = view.locator(`[data-testid="gantt-bar"][data-task-id="${created.id}"]`);
    await bar.waitFor();
    assert.equal(await view.getByTestId("gantt-row").count(), 2);

    // The new activity is a step of the view's history: undo deletes it, redo makes it again.
    const stored = async () => (await rest.select("tasks", `select=id&name=eq.Ponteggi`)).length;
    const tools = page.getByRole("group", { name: "Strumenti progetto" });
    await tools.locator("button:not([disabled])", { hasText: "Annulla" }).waitFor();
    await page.keyboard.press("Control+z");
    await bar.waitFor({ state: "detached" });
    await eventually(stored, (count) => count === 0, "the new activity deleted");
    await tools.locator("button:not([disabled])", { hasText: "Ripeti" }).waitFor();
    await page.keyboard.press("Control+Shift+z");
    await bar.waitFor();
    await eventually(stored, (count) => count === 1, "the new activity made again");
  });

  it("takes a new activity to the full editor with the dialog's advanced action, made there on submit", async () => {
    await page.getByTestId("project-page").getByRole("button", { name: "Nuova attività" }).click();
    const dialog = page.getByRole("dialog", { name: "Nuova attività" });
    await dialog.getByLabel("Titolo").fill("Impianti");
    await dialog.getByRole("button", { name: "Avanzate", exact: true }).click();
    // The editor bears the same title: the quick dialog is gone once its own title field is.
    await page.getByLabel("Titolo", { exact: true }).waitFor({ state: "detached" });
    const editor = page.getByTestId("task-editor-dialog");
    assert.equal(await editor.getByLabel("Nome").inputValue(), "Impianti");
    assert.deepEqual(await rest.select("tasks", `select=id&name=eq.Impianti`), []);
    await editor.getByRole("button", { name: "Crea", exact: true }).click();
    await editor.waitFor({ state: "detached" });
    await page.locator("[data-sonner-toast]").filter({ hasText: "Attività creata" }).first().waitFor();
    await eventually(
      async () => (await rest.select("tasks", `select=id&name=eq.Impianti`)).length,
      (count) => count === 1,
      "the activity made by the editor",
    );
    await page.getByTestId("gantt-view").getByTestId("gantt-row").filter({ hasText: "Impianti" }).waitFor();
  });

  it("shows only the rows the header's filters keep, by text or task number, kept in the URL", async () => {
    const view = page.getByTestId("gantt-view");
    const rows = view.getByTestId("gantt-row");
    const header = page.getByTestId("project-page").locator("header");
    const search = header.getByLabel("Cerca attività");
    await eventually(
      () => rows.count(),
      (count) => count === 3,
      "every task's row",
    );
    assert.equal(await header.getByRole("button", { name: "Solo in ritardo" }).count(), 0);

    await search.fill("ponteggi");
    await eventually(
      () => rows.count(),
      (count) => count === 1,
      "the one matching row",
    );
    await rows.filter({ hasText: "Ponteggi" }).waitFor();
    assert.equal(new URL(page.url()).searchParams.get("q"), "ponteggi");

    const [{ task_number: number }] = await rest.select("tasks", "select=task_number&name=eq.Impianti");
    await search.fill(`#${number}`);
    await rows.filter({ hasText: "Impianti" }).waitFor();
    assert.equal(await rows.count(), 1);

    await search.fill("");
    await eventually(
      () => rows.count(),
      (count) => count === 3,
      "every row again",
    );
  });
  it("picks rows in multi-selection without opening them, and archives the picked ones together", async () => {
    const view = page.getByTestId("gantt-view");
    const header = page.getByTestId("project-page").locator("header");
    await header.getByRole("button", { name: "Selezione multipla" }).click();
    for (const name of ["Ponteggi", "Impianti"]) await view.getByTestId("gantt-row").filter({ hasText: name }).click();
    assert.equal(await page.getByTestId("batch-status").innerText(), "2 attività selezionate");
    assert.equal(new URL(page.url()).searchParams.get("task"), null);
    assert.equal(await page.getByTestId("task-editor-dialog").count(), 0);

    await page
      .getByRole("toolbar", { name: "Azioni sulle attività selezionate" })
      .getByRole("button", { name: "Archivia" })
      .click();
    await page.locator("[data-sonner-toast]").filter({ hasText: "2 attività archiviate" }).waitFor();
    await eventually(
      async () =>
        (await rest.select("tasks", `select=name&project_id=eq.${projectId}&archived_at=is.null`)).map((t) => t.name),
      (names) => names.length === 1 && names[0] === "Scavi e fondazioni",
      "only the unpicked task left",
    );
    await eventually(
      () => view.getByTestId("gantt-row").count(),
      (count) => count === 1,
      "one row left",
    );
    await header.getByRole("button", { name: "Annulla selezione" }).click();
  });
});
