// The new-project dialog against the real local backend: an empty project
// without git, a project from a saved template, the dialog's choice kept
// across a reload of the page, and a project imported from a CSV file.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { createPlainTask, createWorkingUser, signedInRest } from "./backend.mjs";

const run = Date.now().toString(36);
const owner = { email: `project-wizard-${run}@example.test`, password: "project-wizard-password-1" };

let server;
let browser;
let page;
let rest;

const toast = (text) => page.locator("[data-sonner-toast]").filter({ hasText: text });
const dialog = () => page.getByTestId("new-project-dialog");

async function projectNamed(name) {
  const rows = await rest.select("projects", `select=id,git_enabled&name=eq.${encodeURIComponent(name)}`);
  return rows[0] ?? null;
}

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  await createWorkingUser(owner.email, owner.password, "Studio Modelli");
  rest = await signedInRest(owner.email, owner.password);
  const [{ id: accountId }] = await rest.select("accounts", "select=id");
  const sourceId = await rest.rpc("create_project", {
    project_name: "Cantiere tipo",
    project_description: null,
    p_expected_account_id: accountId,
  });
  for (const [name, start, end] of [
    ["Scavi", "2020-03-02", "2020-03-06"],
    ["Getto", "2020-03-09", "2020-03-13"],
  ]) {
    await createPlainTask(rest, { accountId, projectId: sourceId, name, startDate: start, endDate: end });
  }
  await rest.rpc("save_project_template", {
    source_id: sourceId,
    template_name: "Modello cantiere",
    template_description: null,
    p_expected_account_id: accountId,
  });
  await signInOnce(browser, server.url, owner);
  page = await browser.context.newPage();
  await page.goto(server.url + "/dashboard");
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the new project dialog", () => {
  it("creates an empty project without git and closes", async () => {
    await page.getByRole("button", { name: "Nuovo progetto" }).click();
    await dialog()
      .getByRole("button", { name: /Importa CSV/ })
      .waitFor();
    // The analysis needs the desktop application's folder and agents.
    assert.equal(
      await dialog()
        .getByRole("button", { name: /Da analisi/ })
        .count(),
      0,
    );
    await dialog()
      .getByRole("button", { name: /Progetto vuoto/ })
      .click();
    const create = dialog().getByRole("button", { name: "Crea progetto" });
    assert.equal(await create.isDisabled(), true);
    await dialog().getByLabel("Nome").fill("Officina");
    await dialog().getByLabel("Abilita Git").uncheck();
    await create.click();
    await toast("Progetto creato").waitFor();
    await dialog().waitFor({ state: "detached" });
    assert.equal((await projectNamed("Officina"))?.git_enabled, false);
  });

  it("keeps its form across a reload and creates a project from a template", async () => {
    await page.getByRole("button", { name: "Nuovo progetto" }).click();
    await dialog()
      .getByRole("button", { name: /Da modello/ })
      .click();
    await dialog().getByText("Le date saranno ricalcolate").waitFor();
    await page.reload();
    await dialog().getByText("Le date saranno ricalcolate").waitFor();
    assert.equal(await dialog().getByLabel("Abilita Git").isChecked(), true);

    await dialog().getByRole("combobox").filter({ hasText: "Modello cantiere" }).waitFor();
    await dialog().getByLabel("Nome").fill("Cantiere Sud");
    await dialog().getByLabel("Data di inizio").fill("2030-05-06");
    await dialog().getByRole("button", { name: "Crea progetto" }).click();
    await toast("Progetto creato dal modello").waitFor();
    const created = await projectNamed("Cantiere Sud");
    assert.equal(created.git_enabled, true);
    await page.waitForURL((url) => url.pathname === `/projects/${created.id}`);
    const tasks = await rest.select("tasks", `select=name,start_date&project_id=eq.${created.id}&order=start_date`);
    assert.deepEqual(tasks, [
      { name: "Scavi", start_date: "2030-05-06" },
      { name: "Getto", start_date: "2030-05-13" },
    ]);

    await page.reload();
    await page.getByRole("button", { name: "Nuovo progetto" }).waitFor();
    assert.equal(await dialog().count(), 0);
  });
});

const CSV_HEADER =
  "external_id,parent_external_id,name,description,start_date,end_date,status,progress,color,assignee_emails,dependency_external_ids";

const csvFile = (name, lines) => ({
  name,
  mimeType: "text/csv",
  buffer: Buffer.from([CSV_HEADER, ...lines].join("\r\n")),
});

describe("the CSV import", () => {
  it("lists a file's problems, then imports a corrected file with its parents and dependencies", async () => {
    await page.getByRole("button", { name: "Nuovo progetto" }).click();
    await dialog()
      .getByRole("button", { name: /Importa CSV/ })
      .click();
    await dialog().getByLabel("Nome").fill("Cantiere CSV");
    const file = dialog().getByLabel("File CSV");
    const importButton = dialog().getByRole("button", { name: "Importa progetto" });

    await file.setInputFiles(
      csvFile("broken.csv", [
        "fase,,Fase,,2030-01-07,2030-01-18,backlog,0,#6366f1,,",
        "a,fase,Scavi,,2030-01-07,2030-02-30,backlog,0,#10b981,,zz",
      ]),
    );
    await dialog().getByText("Riga 3: Intervallo data non valido").waitFor();
    await dialog().getByText("Riga 3: riferimento inesistente: zz").waitFor();
    assert.equal(await importButton.isDisabled(), true);

    await file.setInputFiles(
      csvFile("cantiere.csv", [
        "fase,,Fase,,2030-01-07,2030-01-18,backlog,0,#6366f1,,",
        `a,fase,"Scavi, ""primo"" lotto",,2030-01-07,2030-01-10,backlog,50,#10b981,${owner.email.toUpperCase()},`,
        "b,fase,Getto,,2030-01-11,2030-01-18,backlog,0,#f59e0b,,a",
      ]),
    );
    await dialog().getByText("3 righe lette").waitFor();
    await dialog().getByRole("cell", { name: 'Scavi, "primo" lotto' }).waitFor();
    await importButton.click();
    await toast("Progetto importato").waitFor();
    const created = await projectNamed("Cantiere CSV");
    await page.waitForURL((url) => url.pathname === `/projects/${created.id}`);

    const tasks = await rest.select(
      "tasks",
      `select=id,name,parent_task_id,progress,task_assignees(user_id)&project_id=eq.${created.id}&order=start_date,name`,
    );
    const byName = Object.fromEntries(tasks.map((task) => [task.name, task]));
    assert.deepEqual(Object.keys(byName).sort(), ["Fase", "Getto", 'Scavi, "primo" lotto']);
    assert.equal(byName.Getto.parent_task_id, byName.Fase.id);
    assert.equal(byName['Scavi, "primo" lotto'].progress, 50);
    assert.equal(byName['Scavi, "primo" lotto'].task_assignees.length, 1);
    const dependencies = await rest.select(
      "task_dependencies",
      `select=depends_on_task_id&task_id=eq.${byName.Getto.id}`,
    );
    assert.deepEqual(dependencies, [{ depends_on_task_id: byName['Scavi, "primo" lotto'].id }]);
  });
});
