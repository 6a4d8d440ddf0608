// A task that needs approval, in Chromium against the real backend: a
// member's task waits in the approval column; the approver asks for changes
// (a blank note stopped before any call), sees the member's new version
// arrive live, approves it, and the backend sends the task to the queue.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let browser;
let alice;
let bob;
let place;

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  alice = await newPerson("alice");
  bob = await newPerson("bob");
  const invite = await alice.rest.rpc("create_account_invite", { p_email: bob.email, p_role: "member" });
  await bob.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
  const accountId = alice.account.id;
  const projectId = await alice.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: accountId,
  });
  await alice.rest.rpc("add_project_member", { p_project_id: projectId, p_user_id: bob.id });
  await alice.rest.rpc("configure_task_approval_columns", {
    p_project_id: projectId,
    p_enabled: true,
    p_approver_ids: [alice.id],
    p_backlog_column: "awaiting_approval",
    p_ai_reviewer_id: null,
    p_required_columns: [],
  });
  const task = await bob.rest.rpc("create_task_atomic", {
    p_account_id: accountId,
    p_project_id: projectId,
    p_task_id: null,
    p_task_data: {
      name: "Pagina contatti",
      status: "da_fare",
      description: "Un modulo di contatto",
      review_checklist: [{ id: "c1", text: "Il modulo invia", checked: false }],
    },
  });
  place = { accountId, projectId, taskId: task.id };
  await bob.rest.rpc("review_task_approval", {
    p_task_id: place.taskId,
    p_action: "request",
    p_expected_version: 1,
    p_note: "",
  });

  await signInOnce(browser, server.url, alice);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const approvalState = async () => {
  const [state] = await alice.rest.select(
    "task_approval_states",
    `select=status,version,approved_version&task_id=eq.${place.taskId}`,
  );
  const [task] = await alice.rest.select("tasks", `select=status&id=eq.${place.taskId}`);
  return `${state.status} v${state.version} ${task.status}`;
};

describe("task approval", () => {
  it("waits for the approver, who asks for changes and then approves the new version", async () => {
    assert.equal(await approvalState(), "pending v1 awaiting_approval");
    const board = await browser.context.newPage();
    await board.goto(`${server.url}/projects/${place.projectId}`);
    const badge = board.getByTestId("task-card-approval");
    await badge.getByText("In attesa di approvazione · v1").waitFor();
    // The approval column's card opens the task's editor, on its review.
    await board
      .getByTestId("board-column-awaiting_approval")
      .getByRole("button", { name: /Pagina contatti/ })
      .click();
    const editor = board.getByTestId("task-editor-dialog");
    await editor.getByRole("heading", { name: "Revisione e decisione umana" }).waitFor();
    await editor.getByTestId("approval-panel").waitFor();
    await editor.getByRole("button", { name: "Chiudi", exact: true }).click();
    await editor.waitFor({ state: "detached" });
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/projects/${place.projectId}/tasks/${place.taskId}`);
    const panel = page.getByTestId("approval-panel");
    await panel.getByTestId("approval-status").getByText("In attesa di approvazione").waitFor();
    assert.equal(await page.getByRole("heading", { level: 1 }).innerText(), "Revisione e decisione umana");
    await panel.getByText("Un modulo di contatto").waitFor();

    await panel.getByLabel(/Richiedi modifiche/).check();
    await page.getByRole("button", { name: "Salva e richiedi modifiche" }).click();
    await page.getByRole("alert").getByText("Indica le modifiche richieste.").waitFor();
    assert.equal(await approvalState(), "pending v1 awaiting_approval", "a blank note sends nothing");

    await panel.getByLabel("Modifiche richieste").fill("Aggiungi il campo telefono");
    await page.getByRole("button", { name: "Salva e richiedi modifiche" }).click();
    await panel.getByTestId("approval-status").getByText("Modifiche richieste").waitFor();
    assert.equal(await approvalState(), "changes_requested v1 awaiting_approval");

    // bob writes the new version and asks again; the open page follows.
    await bob.rest.rpc("update_task_atomic", {
      p_account_id: place.accountId,
      p_task_id: place.taskId,
      p_updates: { description: "Un modulo di contatto con il telefono" },
    });
    await bob.rest.rpc("review_task_approval", {
      p_task_id: place.taskId,
      p_action: "request",
      p_expected_version: 2,
      p_note: "",
    });
    await panel.getByText("Versione 2").waitFor();
    await panel.getByTestId("approval-status").getByText("In attesa di approvazione").waitFor();

    await panel.getByLabel(/Approva questa versione/).check();
    await page.getByRole("button", { name: "Salva e approva" }).click();
    await eventually(approvalState, (value) => value === "approved v2 da_fare", "approved and sent to the queue");
    // The open board drops the badge of the approved task on its own.
    await badge.waitFor({ state: "detached" });
    await board.close();
    const history = await eventually(
      async () => (await alice.rest.rpc("get_task_approval", { p_task_id: place.taskId })).events.map((e) => e.action),
      (actions) => actions.length === 5,
      "the approval history",
    );
    assert.deepEqual(history, ["request", "changes", "content_changed", "request", "approve"]);
    await page.close();
  });

  it("keeps a member's draft that needs the AI pre-review from being created outside the desktop application", async () => {
    const bobBrowser = await startBrowser();
    try {
      await signInOnce(bobBrowser, server.url, bob);
      const page = await bobBrowser.context.newPage();
      await page.goto(`${server.url}/projects/${place.projectId}`);
      await page.getByRole("button", { name: "Nuova attività" }).click();
      const dialog = page.getByRole("dialog", { name: "Nuova attività" });
      const block = dialog.getByTestId("draft-review");
      await block
        .getByText("Il task richiede approvazione: viene creato subito e la prerevisione AI prosegue in background.")
        .waitFor();
      await dialog.getByLabel("Titolo").fill("Bozza di bob");
      await dialog.getByLabel("Descrizione", { exact: true }).fill("Una pagina");
      await dialog.getByRole("button", { name: "Aggiungi controllo" }).click();
      await dialog.getByLabel("Controllo 1", { exact: true }).fill("La pagina si apre");
      await dialog.getByRole("button", { name: "Revisiona" }).click();
      await dialog
        .getByRole("alert")
        .getByText(
          "La prerevisione AI richiesta si esegue solo nell’app desktop con la cartella del progetto collegata.",
        )
        .waitFor();
      assert.deepEqual(await bob.rest.select("tasks", "select=id&name=eq.Bozza%20di%20bob"), []);
    } finally {
      await bobBrowser.close();
    }
  });

  it("shows the stored policy to the project's owner and refuses it without an approver", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/projects/${place.projectId}/members`);
    const editor = page.getByRole("region", { name: "Approvazione umana" });
    assert.equal(await editor.getByRole("switch").isChecked(), true);
    const approvers = editor.getByRole("group", { name: "Approvatori umani predefiniti" });
    const aliceBox = approvers.getByRole("checkbox");
    await aliceBox.first().waitFor();
    const checked = await aliceBox.evaluateAll((boxes) => boxes.map((box) => box.checked));
    assert.deepEqual(checked.filter(Boolean).length, 1, "the stored approver is alice");
    const save = editor.getByRole("button", { name: "Salva" });
    assert.equal(await save.isDisabled(), true, "nothing changed, nothing to save");
    await approvers.locator("input:checked").uncheck();
    await save.click();
    await editor.getByRole("alert").getByText("Scegli almeno un approvatore umano").waitFor();
    const [policy] = await alice.rest.select(
      "project_task_approval_policies",
      `select=approver_ids&project_id=eq.${place.projectId}`,
    );
    assert.deepEqual(policy.approver_ids, [alice.id]);
    await page.close();
  });
});
