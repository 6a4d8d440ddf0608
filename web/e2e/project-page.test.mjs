// The project page against the real local backend: the overview's figures
// and a task opened in place from it, a project summarised from its plan, the view switcher, the CSV export, the
// primary branch and commit identity in the settings, duplicating, saving as
// a template and deleting a project from its menu, and a new project's board:
// its first task from the welcome panel, then one from the page header undone
// and redone with the keys, one taken to the full editor, made there and
// undone, and one made in the editor from the overview's new activity.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, it } from "node:test";
import { startBrowser, startWebServer } from "./harness.mjs";
import { createPlainTask, createWorkingUser, operatorRest, signedInRest } from "./backend.mjs";

const run = Date.now().toString(36);
const owner = { email: `project-page-${run}@example.test`, password: "project-page-password-1" };

let server;
let browser;
let page;
let rest;
let accountId;
let projectId;

function createTask(name, endDate, agentIds = []) {
  return createPlainTask(rest, { accountId, projectId, name, startDate: "2020-01-01", endDate, agentIds });
}

async function taskId(name) {
  const [row] = await rest.select("tasks", `select=id&project_id=eq.${projectId}&name=eq.${encodeURIComponent(name)}`);
  return row.id;
}

async function openMenuItem(name) {
  await page.getByRole("button", { name: "Altro" }).click();
  await page.getByTestId("project-overflow-menu").getByRole("menuitem", { name, exact: true }).click();
}

const toast = (text) => page.locator("[data-sonner-toast]").filter({ hasText: text });

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  await createWorkingUser(owner.email, owner.password, "Studio Progetti");
  rest = await signedInRest(owner.email, owner.password);
  [{ id: accountId }] = await rest.select("accounts", "select=id");
  projectId = await rest.rpc("create_project", {
    project_name: "Cantiere Nord",
    project_description: "Rifare il tetto prima dell'inverno.",
    p_expected_account_id: accountId,
  });
  await createTask("Fondazioni", "2020-02-01");
  const agent = await rest.rpc("create_account_agent", { p_account_id: accountId, p_draft: { name: "Robo" } });
  await createTask("Tetto", "2099-01-01", [agent.id]);
  await createTask("=1+1", "2099-02-01");
  page = await browser.context.newPage();
  await page.goto(server.url + "/login");
  await page.locator("#email").fill(owner.email);
  await page.locator("#password").fill(owner.password);
  await page.locator("form").getByRole("button", { name: "Accedi" }).click();
  await page.waitForURL((url) => url.pathname === "/dashboard", { timeout: 15_000 });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the project page", () => {
  it("shows the overview's figures, deadlines and what needs attention", async () => {
    await page.goto(`${server.url}/projects/${projectId}/overview`);
    const overview = page.getByTestId("project-overview");
    await overview.waitFor();
    await overview.getByText("Rifare il tetto prima dell'inverno.").waitFor();
    assert.equal(await page.getByTestId("overview-status").innerText(), "Da monitorare");
    assert.match(await page.getByTestId("overview-figure").first().innerText(), /0%\s*0 di 3 completate/);
    assert.deepEqual(await page.getByTestId("overview-attention").getByRole("link").allInnerTexts(), [
      "#1 Fondazioni Backlog · 1 feb",
    ]);
    assert.deepEqual(
      (await page.getByTestId("overview-upcoming").getByRole("link").allInnerTexts()).map((text) =>
        text.replace(/\s+/g, " "),
      ),
      ["Tetto 1 gen", "=1+1 1 feb"],
    );
    // A browser opens a task from the overview on the project's Gantt page.
    const tetto = page.getByTestId("overview-upcoming").getByRole("link", { name: /Tetto/ });
    assert.equal(await tetto.getAttribute("href"), `/projects/${projectId}/gantt?task=${await taskId("Tetto")}`);
    // The agent of a task is listed by its name, with the open tasks assigned to it.
    const robo = page.getByTestId("overview-team").getByRole("listitem").filter({ hasText: "Agente AI" });
    await robo.getByRole("img", { name: "Robo" }).waitFor();
    assert.match(await robo.innerText(), /Robo\s+Agente AI\s+1$/);
    // A plain click opens the task in place, over the overview.
    await tetto.click();
    const editor = page.getByTestId("task-editor-dialog");
    await editor.getByTestId("task-detail-heading").filter({ hasText: "Tetto" }).waitFor();
    assert.equal(new URL(page.url()).pathname, `/projects/${projectId}/overview`);
    await editor.getByRole("button", { name: "Chiudi" }).last().click();
    await editor.waitFor({ state: "detached" });
    await page.getByTestId("project-overview").waitFor();
  });

  it("switches to the board and back to the overview", async () => {
    await page.getByTestId("project-view-switcher").getByRole("link", { name: "Board" }).click();
    await page.waitForURL((url) => url.pathname === `/projects/${projectId}`);
    await page.getByTestId("board-page").waitFor();
    await page.getByTestId("project-view-switcher").getByRole("link", { name: "Progetto" }).click();
    await page.getByTestId("project-overview").waitFor();
  });

  it("exports the tasks as CSV with formulas kept as text", async () => {
    const download = page.waitForEvent("download");
    await openMenuItem("Esporta CSV");
    const file = await download;
    assert.equal(file.suggestedFilename(), "Cantiere_Nord.csv");
    const text = await readFile(await file.path(), "utf8");
    assert.ok(text.startsWith("\uFEFFexternal_id,parent_external_id,name,"));
    const names = text
      .split("\r\n")
      .slice(1)
      .map((line) => line.split(",")[2]);
    assert.deepEqual(names.sort(), ["'=1+1", "Fondazioni", "Tetto"]);
    await toast("CSV esportato").waitFor();
  });

  it("exports from the board only the rows its filter shows", async () => {
    await page.goto(`${server.url}/projects/${projectId}?q=Tetto`);
    await page.getByTestId("task-card").first().waitFor();
    const download = page.waitForEvent("download");
    await openMenuItem("Esporta CSV");
    const text = await readFile(await (await download).path(), "utf8");
    const names = text
      .split("\r\n")
      .slice(1)
      .map((line) => line.split(",")[2]);
    assert.deepEqual(names, ["Tetto"]);
  });

  it("changes the primary branch, refusing one that git would read as an option", async () => {
    await openMenuItem("Config");
    const dialog = page.getByTestId("project-settings-dialog");
    const gitSwitch = dialog.getByLabel("Abilita Git");
    if (!(await gitSwitch.isChecked())) await gitSwitch.check();
    const branch = dialog.getByLabel("Branch primario");
    const save = dialog.getByRole("button", { name: "Salva" });
    for (const refused of ["-evil", "has space"]) {
      await branch.fill(refused);
      await dialog.getByRole("alert").filter({ hasText: "Usa solo lettere, numeri" }).waitFor();
      assert.equal(await save.isDisabled(), true);
    }
    await branch.fill("develop");
    await save.click();
    await toast("Progetto aggiornato").waitFor();
    const [row] = await rest.select("projects", `select=git_primary_branch,git_enabled&id=eq.${projectId}`);
    assert.deepEqual(row, { git_primary_branch: "develop", git_enabled: true });
  });

  it("keeps the person's commit identity for the project, refusing one git could not write", async () => {
    await openMenuItem("Config");
    const dialog = page.getByTestId("project-settings-dialog");
    const save = dialog.getByRole("button", { name: "Salva" });
    await dialog.getByLabel("Utente git").fill("Ada <eve@example.org>");
    await dialog.getByRole("alert").filter({ hasText: "non possono contenere" }).waitFor();
    assert.equal(await save.isDisabled(), true);
    await dialog.getByLabel("Utente git").fill("Ada Lovelace");
    await dialog.getByLabel("Email git").fill("ada@example.org");
    const storedIdentities = () =>
      page.evaluate(() =>
        Object.keys(localStorage)
          .filter((key) => key.startsWith("plinthwick-code-project-git-identity:"))
          .map((key) => JSON.parse(localStorage.getItem(key))),
      );

    // A refused save of the shared settings leaves the identity on this computer as it was.
    const name = dialog.getByLabel("Nome", { exact: true });
    await name.fill("Cantiere Nord bis");
    const refuse = (route) =>
      route.request().method() === "PATCH"
        ? route.fulfill({ status: 500, contentType: "application/json", body: '{"message":"rifiutato"}' })
        : route.fallback();
    await page.route("**/rest/v1/projects?*", refuse);
    await save.click();
    await toast("Errore durante l'aggiornamento").waitFor();
    await page.unroute("**/rest/v1/projects?*", refuse);
    assert.deepEqual(await storedIdentities(), []);
    await name.fill("Cantiere Nord");

    await save.click();
    // The dialog closes only once everything was saved.
    await dialog.waitFor({ state: "hidden" });
    assert.deepEqual(await storedIdentities(), [{ [projectId]: { name: "Ada Lovelace", email: "ada@example.org" } }]);
  });

  it("saves the project as a template", async () => {
    await openMenuItem("Salva come modello");
    const dialog = page.getByTestId("save-template-dialog");
    await dialog.getByLabel("Nome modello").fill("Modello cantiere");
    await dialog.getByRole("button", { name: "Salva modello" }).click();
    await toast("Modello salvato senza assegnatari").waitFor();
    const templates = await rest.select("project_templates", "select=name&name=eq.Modello%20cantiere");
    assert.equal(templates.length, 1);
  });

  it("refuses a duplicate under a name already used, then duplicates and opens the copy", async () => {
    await openMenuItem("Duplica progetto");
    const dialog = page.getByTestId("duplicate-project-dialog");
    const field = dialog.getByLabel("Nome nuovo progetto");
    assert.equal(await field.inputValue(), "Cantiere Nord (copia)");
    await field.fill("Cantiere Nord");
    await dialog.getByRole("button", { name: "Duplica" }).click();
    await toast("Nome già utilizzato").waitFor();
    await field.fill("Cantiere Sud");
    await dialog.getByRole("button", { name: "Duplica" }).click();
    await toast("Progetto duplicato").waitFor();
    const [copy] = await rest.select("projects", "select=id&name=eq.Cantiere%20Sud");
    await page.waitForURL((url) => url.pathname === `/projects/${copy.id}`);
    const tasks = await rest.select("tasks", `select=name&project_id=eq.${copy.id}`);
    assert.deepEqual(tasks.map((task) => task.name).sort(), ["=1+1", "Fondazioni", "Tetto"]);
  });

  it("deletes the copy only once its exact name is typed", async () => {
    await page.getByTestId("project-page-name").filter({ hasText: "Cantiere Sud" }).waitFor();
    await openMenuItem("Elimina progetto");
    const dialog = page.getByTestId("delete-project-dialog");
    const confirm = dialog.getByRole("button", { name: "Elimina progetto" });
    await dialog.getByLabel("Nome progetto").fill("Cantiere");
    assert.equal(await confirm.isDisabled(), true);
    await dialog.getByLabel("Nome progetto").fill("  Cantiere Sud ");
    await confirm.click();
    await toast("Progetto eliminato").waitFor();
    await page.waitForURL((url) => url.pathname === "/dashboard");
    assert.deepEqual(await rest.select("projects", "select=id&name=eq.Cantiere%20Sud"), []);
  });
});

describe("a project with a plan", () => {
  let planProjectId;

  before(async () => {
    planProjectId = await rest.rpc("create_project", {
      project_name: "Cantiere Piano",
      project_description: null,
      p_expected_account_id: accountId,
    });
    await createPlainTask(rest, {
      accountId,
      projectId: planProjectId,
      name: "Posa",
      startDate: "2020-01-01",
      endDate: "2099-03-01",
    });
    const [posa] = await rest.select("tasks", `select=id&project_id=eq.${planProjectId}&name=eq.Posa`);
    const operator = operatorRest();
    const phase = (key, title, endDate, tasks) => ({ key, title, endDate, tasks });
    const [plan] = await operator.insert("project_plans", {
      project_id: planProjectId,
      version: 3,
      status: "superseded",
      document: {
        deadline: "2099-06-30",
        phases: [
          phase("p1", "Fondamenta", "2099-03-31", [
            { key: "posa", title: "Posa", endDate: "2099-03-01", existingTaskId: null },
          ]),
          phase("p2", "Tetto", "2099-06-30", [
            { key: "travi", title: "Travi", endDate: "2099-06-15", existingTaskId: null },
          ]),
        ],
      },
    });
    await operator.insert("project_plan_tasks", {
      plan_id: plan.id,
      task_key: "posa",
      task_id: posa.id,
      phase_key: "p1",
      assignment_error: "Nessun agente disponibile",
      assignment_attempts: 3,
    });
  });

  it("summarises the plan: its version and state, what needs attention and the plan's phases", async () => {
    await page.goto(`${server.url}/projects/${planProjectId}/overview`);
    const line = page.getByTestId("overview-plan-line");
    await line.waitFor();
    assert.match(await line.innerText(), /Indicatori riferiti al piano v3 · Sospeso · in attesa di approvazione/);
    assert.equal(
      await line.getByRole("link", { name: "Apri Plan" }).getAttribute("href"),
      `/projects/${planProjectId}/plan`,
    );
    assert.match(await page.getByTestId("overview-figure").first().innerText(), /0%\s*0 di 2 completate/);
    const attention = page.getByTestId("overview-attention").getByRole("link");
    assert.deepEqual(
      (await attention.allInnerTexts()).map((text) => text.replace(/\s+/g, " ")),
      ["#1 Posa Nessun agente disponibile · 1 mar"],
    );
    // The upcoming list holds the plan's phases and its delivery beside its tasks; an item
    // without a board task leads to its phase on the plan page.
    const travi = page.getByTestId("overview-upcoming").getByRole("link", { name: /Travi/ });
    assert.equal(await travi.getAttribute("href"), `/projects/${planProjectId}/plan#plan-phase-p2`);
    await travi.click();
    await page.waitForURL((url) => url.pathname === `/projects/${planProjectId}/plan`);
    await page.getByTestId("plan-phase-p2").waitFor();
  });
});

describe("a new project's board", () => {
  const card = (name) =>
    page.getByTestId("task-card").filter({ has: page.getByTestId("task-card-name").getByText(name, { exact: true }) });

  async function createInDialog(name) {
    const dialog = page.getByRole("dialog", { name: "Nuova attività" });
    await dialog.getByLabel("Titolo").fill(name);
    await dialog.getByRole("button", { name: "Crea", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
    await card(name).waitFor();
  }

  /** The task names stored for the project, polled until they match: the page shows a change before it is written. */
  async function storedNamesBecome(id, expected) {
    const deadline = Date.now() + 10_000;
    for (;;) {
      const names = (await rest.select("tasks", `select=name&project_id=eq.${id}`)).map((row) => row.name).sort();
      if (JSON.stringify(names) === JSON.stringify(expected) || Date.now() > deadline)
        return assert.deepEqual(names, expected);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  it("makes the first task from the welcome, then undoes and redoes a task made from the header", async () => {
    const emptyId = await rest.rpc("create_project", {
      project_name: "Cantiere Est",
      project_description: "",
      p_expected_account_id: accountId,
    });
    await page.goto(`${server.url}/projects/${emptyId}`);
    const welcome = page.getByTestId("empty-board");
    await welcome.getByText("Questo progetto è tutto da scrivere.").waitFor();
    await welcome.getByRole("button", { name: "Crea un’attività" }).click();
    await createInDialog("Rilievi");
    await storedNamesBecome(emptyId, ["Rilievi"]);

    // The board's own header holds no second "Nuova attività": the page header's opens the board's dialog.
    await page.getByRole("button", { name: "Nuova attività" }).click();
    await createInDialog("Preventivo");
    await storedNamesBecome(emptyId, ["Preventivo", "Rilievi"]);

    // The keys act once the header's tools know there is something to undo or redo.
    const tools = page.getByRole("group", { name: "Strumenti progetto" });
    await tools.locator("button:not([disabled])", { hasText: "Annulla" }).waitFor();
    await page.keyboard.press("Control+z");
    await card("Preventivo").waitFor({ state: "detached" });
    await storedNamesBecome(emptyId, ["Rilievi"]);
    await tools.locator("button:not([disabled])", { hasText: "Ripeti" }).waitFor();
    await page.keyboard.press("Control+Shift+z");
    await card("Preventivo").waitFor();
    await storedNamesBecome(emptyId, ["Preventivo", "Rilievi"]);
  });

  it("takes a draft from the header's dialog to the full editor, which creates it once, undoably", async () => {
    const emptyId = new URL(page.url()).pathname.split("/")[2];
    await page.getByRole("button", { name: "Nuova attività" }).click();
    const dialog = page.getByRole("dialog", { name: "Nuova attività" });
    await dialog.getByLabel("Titolo").fill("Sopralluogo");
    await dialog.getByLabel("Descrizione").fill("Misure del tetto");
    await dialog.getByRole("button", { name: "Avanzate", exact: true }).click();
    // The editor bears the same title: the quick dialog is gone once its own title field is.
    await page.getByLabel("Titolo", { exact: true }).waitFor({ state: "detached" });

    // The editor holds the draft; nothing exists until it is submitted there.
    const editor = page.getByTestId("task-editor-dialog");
    await editor.getByRole("heading", { name: "Nuova attività" }).waitFor();
    assert.equal(await editor.getByLabel("Nome").inputValue(), "Sopralluogo");
    assert.equal(await editor.getByLabel("Descrizione").inputValue(), "Misure del tetto");
    await storedNamesBecome(emptyId, ["Preventivo", "Rilievi"]);

    await editor.getByRole("button", { name: "Crea", exact: true }).click();
    await editor.waitFor({ state: "detached" });
    await toast("Attività creata").waitFor();
    await card("Sopralluogo").waitFor();
    await storedNamesBecome(emptyId, ["Preventivo", "Rilievi", "Sopralluogo"]);
    const [made] = await rest.select("tasks", `select=description&project_id=eq.${emptyId}&name=eq.Sopralluogo`);
    assert.equal(made.description, "Misure del tetto");

    // One create, one step of the board's history.
    const tools = page.getByRole("group", { name: "Strumenti progetto" });
    await tools.locator("button:not([disabled])", { hasText: "Annulla" }).waitFor();
    await page.keyboard.press("Control+z");
    await card("Sopralluogo").waitFor({ state: "detached" });
    await storedNamesBecome(emptyId, ["Preventivo", "Rilievi"]);
  });

  it("makes a task from the overview's new activity in the full editor", async () => {
    const emptyId = new URL(page.url()).pathname.split("/")[2];
    await page.goto(`${server.url}/projects/${emptyId}/overview`);
    await page.getByTestId("project-overview").waitFor();
    await page.getByRole("button", { name: "Nuova attività" }).click();
    const editor = page.getByTestId("task-editor-dialog");
    await editor.getByRole("heading", { name: "Nuova attività" }).waitFor();
    // A name is asked for before anything is written.
    await editor.getByRole("button", { name: "Crea", exact: true }).click();
    await editor.getByText("Il nome è obbligatorio").waitFor();
    await editor.getByLabel("Nome").fill("Collaudo");
    await editor.getByRole("button", { name: "Crea", exact: true }).click();
    await editor.waitFor({ state: "detached" });
    await toast("Attività creata").waitFor();
    await storedNamesBecome(emptyId, ["Collaudo", "Preventivo", "Rilievi"]);
  });
});
