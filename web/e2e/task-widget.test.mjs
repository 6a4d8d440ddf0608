// The compact task widget against the real local backend: the person's
// recent task opens in the quick editor, a save writes the changed fields
// (an end before the start taken up to the start) and moves the column,
// archive takes the task off the list, and a task's changes are asked of its
// project page, where the task opens.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { createPlainTask, createWorkingUser, signedInRest } from "./backend.mjs";
import { eventually } from "./waitFor.mjs";

const run = Date.now().toString(36);
const owner = { email: `widget-${run}@example.test`, password: "widget-password-1" };

let server;
let browser;
let page;
let rest;
let projectId;

const stored = async (name) =>
  (await rest.select("tasks", `select=id,name,status,progress,start_date,end_date,archived_at&name=eq.${name}`))[0];

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  await createWorkingUser(owner.email, owner.password, "Studio Widget");
  rest = await signedInRest(owner.email, owner.password);
  const [{ id: accountId }] = await rest.select("accounts", "select=id");
  projectId = await rest.rpc("create_project", {
    project_name: "Officina",
    project_description: null,
    p_expected_account_id: accountId,
  });
  for (const name of ["Saldature", "Verniciatura"])
    await createPlainTask(rest, { accountId, projectId, name, startDate: "2026-05-10", endDate: "2026-05-12" });
  await signInOnce(browser, server.url, owner);
  page = await browser.context.newPage();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the compact task widget", () => {
  it("saves the quick editor's changes and moves the task to the chosen column", async () => {
    await page.goto(`${server.url}/task-widget`);
    const board = page.getByTestId("task-status-board");
    await board.getByText("Attività recenti").waitFor();
    const { id } = await stored("Saldature");
    await board.locator(`[data-testid="task-status-row"][data-task-id="${id}"]`).click();

    const card = page.getByTestId("task-status-card");
    await card.getByRole("heading", { name: "Dettagli" }).waitFor();
    await card.getByLabel("Nome").fill("Saldature a punto");
    await card.getByLabel("Stato").selectOption("revisione");
    await card.getByLabel("Fine").fill("2026-05-01");
    await card.getByRole("button", { name: "Salva" }).click();
    await page.locator("[data-sonner-toast]").filter({ hasText: "Task aggiornata" }).waitFor();
    await card.waitFor({ state: "detached" });

    const saved = await eventually(() => stored("Saldature a punto"), Boolean, "the renamed task");
    assert.equal(saved.status, "revisione");
    assert.equal(saved.progress, 80);
    assert.deepEqual([saved.start_date, saved.end_date], ["2026-05-10", "2026-05-10"]);
    const row = board.locator(`[data-testid="task-status-row"][data-task-id="${id}"]`);
    await row.getByText("Saldature a punto").waitFor();
    assert.equal(await row.getByTestId("task-status-column").textContent(), "Revisione");
  });

  it("archives a task from the quick editor and drops it from the list", async () => {
    const board = page.getByTestId("task-status-board");
    const { id } = await stored("Verniciatura");
    await board.locator(`[data-testid="task-status-row"][data-task-id="${id}"]`).click();
    await page.getByTestId("task-status-card").getByRole("button", { name: "Archivia" }).click();
    await page.getByTestId("task-status-card").waitFor({ state: "detached" });
    await eventually(
      () => stored("Verniciatura"),
      (task) => task.archived_at !== null,
      "the archived task",
    );
    await board.locator(`[data-testid="task-status-row"][data-task-id="${id}"]`).waitFor({ state: "detached" });
  });

  it("takes a task's changes to its project page, where the task opens", async () => {
    const board = page.getByTestId("task-status-board");
    const { id } = await stored("Saldature a punto");
    await board.locator(`[data-testid="task-status-row"][data-task-id="${id}"]`).click();
    await page.getByTestId("task-status-card").getByTitle("Vedi modifiche").click();
    await page.waitForURL((url) => url.pathname === `/projects/${projectId}` && url.searchParams.get("task") === id);
    await page.getByTestId("task-side-panel").getByText("Saldature a punto").first().waitFor();
    // A browser has no diff to show: the request leaves the address at once.
    await eventually(
      async () => new URL(page.url()).searchParams.has("changes"),
      (asked) => asked === false,
      "the changes request dropped",
    );
  });
});
