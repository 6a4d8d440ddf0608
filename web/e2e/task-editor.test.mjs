// The task editor on the task's own page, in Chromium against the real
// backend: a refused date order keeps everything unsaved; a valid save writes
// the fields, a tag made on the spot, a dependency and the new column; the
// new task dialog on the project's board creates a task with its file; an
// own comment is edited in place; the task's agent work is reset from its
// footer; a task moves with its subtask to another
// project.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { createWorkingUser, signedInRest } from "./backend.mjs";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { eventually } from "./waitFor.mjs";

let server;
let browser;
let alice;
let place;

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  const email = `editor-${Date.now().toString(36)}@example.test`;
  const password = "editor-password";
  const account = await createWorkingUser(email, password, "Studio editor");
  alice = { email, password, rest: await signedInRest(email, password) };
  const projectId = await alice.rest.rpc("create_project", {
    project_name: "Negozio",
    project_description: null,
    p_expected_account_id: account.id,
  });
  const create = (name, parent = null) =>
    alice.rest.rpc("create_task_atomic", {
      p_account_id: account.id,
      p_project_id: projectId,
      p_task_id: null,
      p_task_data: {
        name,
        status: "backlog",
        start_date: "2026-03-02",
        end_date: "2026-03-05",
        parent_task_id: parent,
      },
    });
  const edited = await create("Carrello");
  const other = await create("Pagamento");
  place = { accountId: account.id, projectId, taskId: edited.id, otherId: other.id };
  await create("Ricevuta", other.id);

  await signInOnce(browser, server.url, { email, password });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const storedTask = async () =>
  (
    await alice.rest.select(
      "tasks",
      `select=name,description,status,end_date,task_tags(tags(name)),` +
        `task_dependencies!task_dependencies_task_id_fkey(depends_on_task_id)&id=eq.${place.taskId}`,
    )
  )[0];

describe("task editor", () => {
  it("refuses an end before the start, then saves fields, a new tag, a dependency and the column", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/projects/${place.projectId}/tasks/${place.taskId}`);
    await page.getByTestId("task-detail-heading").getByText("Carrello").waitFor();

    await page.getByLabel("Nome", { exact: true }).fill("Carrello rinnovato");
    await page.getByLabel("Descrizione", { exact: true }).fill("Riepilogo e codici sconto");
    await page.getByLabel("Data fine").fill("2026-03-01");
    await page.getByRole("button", { name: "Salva", exact: true }).click();
    await page.getByText("La data fine deve essere successiva alla data inizio").waitFor();
    assert.equal((await storedTask()).name, "Carrello", "nothing is written");

    await page.getByLabel("Data fine").fill("2026-03-09");
    const tags = page.getByRole("combobox", { name: "Tag" });
    await tags.fill("Urgente");
    await page.getByRole("option", { name: "Crea tag «Urgente»" }).waitFor();
    await tags.press("Enter");
    await page.getByTestId("task-tag-picker").getByRole("listitem").getByText("Urgente").waitFor();
    await page.getByRole("combobox", { name: "Dipendenze" }).fill("pag");
    await page
      .getByTestId("dependency-picker")
      .getByRole("option", { name: /Pagamento/ })
      .click();
    await page.getByRole("list", { name: "Dipendenze" }).getByText("#2 Pagamento").waitFor();
    await page.getByLabel("Stato").selectOption("da_fare");
    await page.getByRole("button", { name: "Salva", exact: true }).click();
    await page.getByText("Attività aggiornata").waitFor();

    const saved = await storedTask();
    assert.equal(saved.name, "Carrello rinnovato");
    assert.equal(saved.description, "Riepilogo e codici sconto");
    assert.equal(saved.end_date, "2026-03-09");
    assert.equal(saved.status, "da_fare");
    assert.deepEqual(
      saved.task_tags.map((row) => row.tags.name),
      ["Urgente"],
    );
    assert.deepEqual(
      saved.task_dependencies.map((row) => row.depends_on_task_id),
      [place.otherId],
    );
    await page.getByTestId("task-detail-heading").getByText("Carrello rinnovato").waitFor();
    await page.close();
  });

  it("creates a task through the new task dialog, with its attachment", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/projects/${place.projectId}`);
    await page.getByRole("button", { name: "Nuova attività" }).click();
    const dialog = page.getByRole("dialog", { name: "Nuova attività" });
    await dialog.getByLabel("Titolo").fill("Spedizioni");
    await dialog.getByLabel("Descrizione", { exact: true }).fill("Costi per zona");
    await dialog.getByRole("button", { name: "Aggiungi controllo" }).click();
    await dialog.getByLabel("Controllo 1", { exact: true }).fill("Tariffe per tre zone");
    await dialog.getByTestId("new-task-attachment-picker").setInputFiles({
      name: "tariffe.txt",
      mimeType: "text/plain",
      buffer: Buffer.from("nord 5, centro 6, sud 7"),
    });
    await dialog.getByTestId("pending-attachments").getByText("tariffe.txt").waitFor();
    await dialog.getByRole("button", { name: "Crea", exact: true }).click();
    await dialog.waitFor({ state: "detached" });

    const [created] = await alice.rest.select(
      "tasks",
      `select=id,description,review_checklist&name=eq.Spedizioni&project_id=eq.${place.projectId}`,
    );
    assert.equal(created.description, "Costi per zona");
    assert.deepEqual(
      created.review_checklist.map((item) => item.text),
      ["Tariffe per tre zone"],
    );
    assert.deepEqual(
      (await alice.rest.select("task_attachments", `select=file_name&task_id=eq.${created.id}`)).map(
        (row) => row.file_name,
      ),
      ["tariffe.txt"],
    );
    await page.close();
  });

  it("edits an own comment in place", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/projects/${place.projectId}/tasks/${place.taskId}`);
    const box = page.getByPlaceholder("Scrivi un commento o allega una foto… Usa @ per menzionare");
    await box.fill("Prima stesura");
    await page.getByRole("button", { name: "Commenta" }).click();
    // the task has no other comment
    const comment = page.getByTestId("task-comment");
    await comment.getByText("Prima stesura").waitFor();
    await comment.getByRole("button", { name: "Modifica commento" }).click();
    await comment.getByRole("textbox", { name: "Modifica commento" }).fill("Seconda stesura");
    await comment.getByRole("button", { name: "Salva", exact: true }).click();
    await comment.getByText("Seconda stesura").waitFor();
    // the page shows the edit before the backend has answered
    await eventually(
      () => alice.rest.select("task_comments", `select=content&task_id=eq.${place.taskId}`),
      (rows) => rows.length === 1 && rows[0].content === "Seconda stesura",
      "the edited comment in the backend",
    );
    await page.close();
  });

  it("resets the task's agent work from the page's footer once confirmed", async () => {
    const resetAt = async () =>
      (await alice.rest.select("tasks", `select=agent_context_reset_at&id=eq.${place.taskId}`))[0]
        .agent_context_reset_at;
    assert.equal(await resetAt(), null);
    // Without git there is no branch or worktree, so a browser without the
    // project's folder can reset the task too.
    await fetch(`${process.env.PLINTHWICK_BACKEND_URL}/rest/v1/projects?id=eq.${place.projectId}`, {
      method: "PATCH",
      headers: alice.rest.headers,
      body: JSON.stringify({ git_enabled: false }),
    }).then((response) => assert.ok(response.ok, "git is off for the project"));
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/projects/${place.projectId}/tasks/${place.taskId}`);
    await page.getByTestId("task-detail-heading").waitFor();
    await page.locator("footer").getByRole("button", { name: "Reset task" }).click();
    const confirm = page.getByRole("dialog", { name: "Reset task" });
    await confirm.getByRole("button", { name: "Reset task" }).click();
    await page.getByText("Task resettato").waitFor();
    assert.ok(await resetAt(), "the backend recorded the reset");
    await page.close();
  });

  it("moves a task with its subtask into another project", async () => {
    const target = await alice.rest.rpc("create_project", {
      project_name: "Archivio",
      project_description: null,
      p_expected_account_id: place.accountId,
    });
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/projects/${place.projectId}/tasks/${place.otherId}`);
    await page.getByRole("button", { name: "Sposta task" }).click();
    const dialog = page.getByRole("dialog", { name: "Sposta task" });
    await dialog.getByText("Si spostano anche 1 sotto-task.").waitFor();
    await dialog.getByLabel("Progetto di destinazione").selectOption({ label: "Archivio" });
    await dialog.getByRole("button", { name: "Sposta", exact: true }).click();
    await page.waitForURL(new RegExp(`/projects/${target}/tasks/${place.otherId}$`));
    const moved = await alice.rest.select("tasks", `select=name,project_id&name=in.(Pagamento,Ricevuta)&order=name`);
    assert.deepEqual(
      moved.map((row) => [row.name, row.project_id]),
      [
        ["Pagamento", target],
        ["Ricevuta", target],
      ],
    );
    await page.close();
  });
});
