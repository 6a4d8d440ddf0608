// The task editor reached from the cards, in Chromium against the real
// backend: a double click and the side panel's "Apri dettaglio" open it on
// the project board and on the global board; a delete from the editor goes
// through the board's delete and comes back with its undo.
import { after, before, describe, it } from "node:test";
import { createPlainTask, newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let browser;
let alice;
let projectId;

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  alice = await newPerson("cards");
  projectId = await alice.rest.rpc("create_project", {
    project_name: "Officina",
    project_description: null,
    p_expected_account_id: alice.account.id,
  });
  const dates = { startDate: "2026-03-02", endDate: "2026-03-05" };
  for (const name of ["Telaio", "Ruote"])
    await createPlainTask(alice.rest, { accountId: alice.account.id, projectId, name, ...dates });
  await signInOnce(browser, server.url, alice);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const card = (page, name) =>
  page.getByTestId("task-card").filter({ has: page.getByTestId("task-card-name").getByText(name, { exact: true }) });

async function editorShows(page, name) {
  const editor = page.getByTestId("task-editor-dialog");
  await editor.getByTestId("task-detail-heading").getByText(name).waitFor();
  return editor;
}

async function closeEditor(page) {
  const editor = page.getByTestId("task-editor-dialog");
  await editor.getByRole("button", { name: "Chiudi", exact: true }).click();
  await editor.waitFor({ state: "detached" });
}

describe("task editor from the cards", () => {
  for (const [board, path] of [
    ["project board", () => `/projects/${projectId}`],
    ["global board", () => "/kanban"],
  ]) {
    it(`opens from a double click and from "Apri dettaglio" on the ${board}`, async () => {
      const page = await browser.context.newPage();
      await page.goto(server.url + path());
      await card(page, "Telaio").dblclick();
      await editorShows(page, "Telaio");
      await closeEditor(page);

      await card(page, "Ruote").click();
      await page.getByTestId("task-side-panel").getByRole("button", { name: "Apri dettaglio" }).click();
      await editorShows(page, "Ruote");
      await closeEditor(page);
      await page.close();
    });
  }

  it("deletes from the editor through the board, and the undo brings the task back", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/projects/${projectId}`);
    await card(page, "Ruote").dblclick();
    const editor = await editorShows(page, "Ruote");
    await editor.getByRole("button", { name: "Elimina", exact: true }).click();
    await page.locator("[data-slot=confirm-dialog]").getByRole("button", { name: "Elimina" }).click();
    await editor.waitFor({ state: "detached" });
    await card(page, "Ruote").waitFor({ state: "detached" });
    const stored = () => alice.rest.select("tasks", `select=name&project_id=eq.${projectId}&name=eq.Ruote`);
    await eventually(stored, (rows) => rows.length === 0, "the deleted task in the backend");

    await page
      .getByRole("region", { name: /Notifications/ })
      .getByRole("button", { name: "Annulla" })
      .click();
    await card(page, "Ruote").waitFor();
    await eventually(stored, (rows) => rows.length === 1, "the task brought back");
    await page.close();
  });
});
