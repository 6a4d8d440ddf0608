// The task editor reached from the cards, in Chromium against the real
// backend: a double click and the side panel's "Apri dettaglio" open it on
// the project board and on the global board; a delete from the editor goes
// through the board's delete and comes back with its undo; a member who may
// not change tasks is offered nothing that would.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createPlainTask, joinProject, newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let browser;
let alice;
let bob;
let readerBrowser;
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
  // Bob reads the project and may only chat.
  bob = await newPerson("reader");
  await joinProject(alice, bob, projectId);
  await alice.rest.rpc("set_account_member_permissions", { p_user_id: bob.id, p_permissions: ["chat.write"] });
  readerBrowser = await startBrowser();
  await signInOnce(readerBrowser, server.url, bob);
});

after(async () => {
  await Promise.all([browser?.close(), readerBrowser?.close()]);
  await server?.stop();
});

const WRITE_CONTROLS = ["Aggiungi", "Nuova attività", "Selezione multipla"];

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

      // The double click left Telaio in the side panel: its button opens the task the panel shows.
      await card(page, "Ruote").click();
      const panel = page.getByTestId("task-side-panel");
      await panel.getByRole("heading", { name: "Ruote" }).waitFor();
      await panel.getByRole("button", { name: "Apri dettaglio" }).click();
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

  it("offers a member without the right to change tasks no write control, and a drag moves nothing", async () => {
    const page = await readerBrowser.context.newPage();
    // Every write control the page ever draws is noted, so one shown while the member's rights load counts too.
    await page.addInitScript((names) => {
      window.writeControlsSeen = [];
      new MutationObserver(() => {
        for (const button of document.querySelectorAll("button")) {
          const name = (button.getAttribute("aria-label") || button.textContent || "").trim();
          if (names.includes(name) && !window.writeControlsSeen.includes(name)) window.writeControlsSeen.push(name);
        }
      }).observe(document, { childList: true, subtree: true });
    }, WRITE_CONTROLS);
    await page.goto(`${server.url}/projects/${projectId}`);
    const telaio = card(page, "Telaio");
    await telaio.waitFor();
    // The member's own rights are read after the page: the board reads as read-only once they are known.
    await page.getByText("Le attività in questo stato appariranno qui.").first().waitFor();
    assert.deepEqual(
      await page.evaluate(() => window.writeControlsSeen),
      [],
      "no write control, not even for a moment",
    );

    const from = await telaio.boundingBox();
    const to = await page.getByTestId("board-column-da_fare").boundingBox();
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(to.x + to.width / 2, to.y + 80, { steps: 12 });
    await page.mouse.up();
    assert.equal(await page.getByTestId("drag-copy").count(), 0, "no drag starts");
    const [row] = await alice.rest.select("tasks", `select=status&project_id=eq.${projectId}&name=eq.Telaio`);
    assert.equal(row.status, "backlog");

    // The project's Gantt chart reads alike: no write control, and a bar dragged keeps its dates.
    await page.goto(`${server.url}/projects/${projectId}/gantt`);
    const [telaioRow] = await alice.rest.select("tasks", `select=id&project_id=eq.${projectId}&name=eq.Telaio`);
    const bar = page.locator(`[data-testid="gantt-bar"][data-task-id="${telaioRow.id}"]`);
    await bar.scrollIntoViewIfNeeded();
    assert.doesNotMatch(await bar.getAttribute("class"), /cursor-grab/);
    const box = await bar.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 150, box.y + box.height / 2, { steps: 10 });
    await page.mouse.up();
    assert.deepEqual(await page.evaluate(() => window.writeControlsSeen), [], "no write control on the chart");
    assert.equal(await page.getByText("Salvataggio...").count(), 0, "nothing is saved");
    const [dates] = await alice.rest.select("tasks", `select=start_date,end_date&id=eq.${telaioRow.id}`);
    assert.deepEqual([dates.start_date, dates.end_date], ["2026-03-02", "2026-03-05"]);
    await page.close();
  });

  it("undoes from the Gantt chart a task made on the board: the project's views share one history", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/projects/${projectId}`);
    await page.getByTestId("board-column-backlog").getByRole("button", { name: "Aggiungi" }).click();
    const dialog = page.getByRole("dialog", { name: "Nuova attività" });
    await dialog.getByLabel("Titolo").fill("Sella");
    await dialog.getByRole("button", { name: "Crea", exact: true }).click();
    await card(page, "Sella").waitFor();
    const stored = () => alice.rest.select("tasks", `select=id&project_id=eq.${projectId}&name=eq.Sella`);
    await eventually(stored, (rows) => rows.length === 1, "the new task");

    await page.getByRole("link", { name: "Gantt", exact: true }).click();
    await page.waitForURL((url) => url.pathname.endsWith("/gantt"));
    await page.getByRole("button", { name: "Annulla", exact: true }).click();
    await page.getByText("Azione annullata").waitFor();
    await eventually(stored, (rows) => rows.length === 0, "the task made on the board, undone from the chart");
    await page.close();
  });

  it("undoes from the board an edit saved in the editor opened from a card", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/projects/${projectId}`);
    await card(page, "Telaio").dblclick();
    const editor = await editorShows(page, "Telaio");
    await editor.getByLabel("Nome", { exact: true }).fill("Telaio rosso");
    await editor.getByRole("button", { name: "Salva", exact: true }).click();
    await page.getByText("Attività aggiornata").waitFor();
    await closeEditor(page);
    await card(page, "Telaio rosso").waitFor();

    await page.getByRole("button", { name: "Annulla", exact: true }).click();
    await card(page, "Telaio").waitFor();
    const [row] = await alice.rest.select("tasks", `select=name&project_id=eq.${projectId}&name=like.Telaio*`);
    assert.equal(row.name, "Telaio");
    await page.close();
  });
});
