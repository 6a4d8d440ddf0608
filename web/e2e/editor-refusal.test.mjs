// The task editor in a plain browser, where agents cannot run, against the
// real backend: saving the run column as a task's status is refused with the
// text a drag into the column gives, and the task stays where it was, as a
// drag leaves it. (On the desktop the same save starts the column's agent:
// editor-run.test.mjs.)
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { newPerson } from "./backend.mjs";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";

const DRAG_REFUSAL =
  "«In corso» avvia l’agente del task, ma le esecuzioni degli agenti non sono disponibili in questa versione: la task resta dov’era.";

let server;
let browser;
let place;

before(async () => {
  const ada = await newPerson("refusal");
  const accountId = ada.account.id;
  const projectId = await ada.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: accountId,
  });
  const agent = await ada.rest.rpc("create_account_agent", {
    p_account_id: accountId,
    p_draft: { name: "Costruttore", provider: "scripted", model: "scripted" },
  });
  const task = await ada.rest.rpc("create_task_atomic", {
    p_account_id: accountId,
    p_project_id: projectId,
    p_task_id: null,
    p_task_data: { name: "Sommario", description: "scrivi il sommario", status: "da_fare" },
    p_agent_ids: [agent.id],
  });
  place = { ada, projectId, taskId: task.id ?? task };
  server = await startWebServer();
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the run column chosen in the task editor of a plain browser", () => {
  it("is refused with the drag's own text, and the task stays where it was", async () => {
    await signInOnce(browser, server.url, place.ada);
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/projects/${place.projectId}`);
    const card = page.getByTestId("task-card").filter({ hasText: "Sommario" });
    const refusal = page.locator("[data-sonner-toast]", { hasText: "le esecuzioni degli agenti non sono disponibili" });
    await card.waitFor({ timeout: 60_000 });

    await card.dblclick();
    const editor = page.getByTestId("task-editor-dialog");
    await editor.getByLabel("Stato").selectOption({ label: "In corso" });
    await editor.getByRole("button", { name: "Salva" }).click();
    await refusal.waitFor({ timeout: 60_000 });
    // The board's drag into the column says the same (the board's own browser test).
    assert.equal(await refusal.innerText(), DRAG_REFUSAL);
    assert.equal(await page.locator("[data-sonner-toast]", { hasText: "Attività aggiornata" }).count(), 0);
    const stored = await place.ada.rest.select("tasks", `select=status&id=eq.${place.taskId}`);
    assert.deepEqual(stored, [{ status: "da_fare" }], "the task stayed where it was");
    await page.close();
  });
});
