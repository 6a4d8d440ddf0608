// The persona's chat on real parts: the real backend's office jobs and the
// agent host's scripted agent through the browser road. A question about a
// project is enqueued, claimed and answered on this computer, its answer
// cites the task it read and proposes a new one, and the proposal, applied
// from the transcript, becomes a task on the project's board. With Autopilot
// on, an answer's delegation shows as the action Autopilot prepared, which
// the user approves from the transcript and finds again in Autopilot's log;
// the approval wakes the account's other windows too.
// An answer's solution, published from its card, is a comment in the task.
// A mission is observed by its own office job: its summary and the fact the
// persona kept show in the chat's notes, the fact with a link to its source,
// until its owner forgets it.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, createPlainTask, newPerson, operatorRest } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { missionObservingTurn } from "./scriptedTurns.mjs";
import { eventually } from "./waitFor.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));

const proposal = {
  type: "create_task",
  key: "xml",
  dependsOnKeys: [],
  dependsOnTaskIds: [],
  checklist: ["Il file XML passa la validazione"],
  testerAgentId: null,
  projectId: "{{input.request.projectId}}",
  taskId: null,
  title: "Esportazione XML",
  description: "Esportare le fatture in XML per il cliente.",
  assigneeIds: [],
  agentIds: [],
  startDate: "2026-12-01",
  endDate: "2026-12-04",
  reason: "Il cliente chiede le fatture in XML.",
};
const DELEGATING_QUESTION = "Chi firma le fatture?";
const SOLVING_QUESTION = "Come risolvo il codice destinatario delle fatture?";
const SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      missionObservingTurn("Il cliente paga a 60 giorni."),
      {
        match: '"kind":"briefing"',
        steps: [
          {
            final: {
              json: {
                answer: "Resoconto: la fattura elettronica è in corso [fonte: {{input.knowledge.tasks.0.sourceId}}].",
                sourceIds: ["{{input.knowledge.tasks.0.sourceId}}"],
                memories: [],
                actions: [],
              },
            },
          },
        ],
      },
      {
        match: DELEGATING_QUESTION,
        steps: [
          {
            final: {
              json: {
                answer: "Le firma il Costruttore.",
                sourceIds: [],
                memories: [],
                actions: [
                  {
                    type: "delegate",
                    projectId: "{{input.request.projectId}}",
                    taskId: "{{input.knowledge.tasks.0.id}}",
                    instruction: "Firma le fatture.",
                  },
                ],
              },
            },
          },
        ],
      },
      {
        match: SOLVING_QUESTION,
        steps: [
          {
            final: {
              json: {
                answer: "Te lo scrivo nell’attività.",
                sourceIds: [],
                memories: [],
                actions: [
                  {
                    type: "comment_task",
                    projectId: "{{input.request.projectId}}",
                    taskId: "{{input.knowledge.tasks.0.id}}",
                    content: "Il codice destinatario è **0000000**.",
                  },
                ],
              },
            },
          },
        ],
      },
      {
        match: '"question"',
        steps: [
          {
            final: {
              json: {
                answer: "Manca l’esportazione [fonte: {{input.knowledge.tasks.0.sourceId}}].",
                sourceIds: ["{{input.knowledge.tasks.0.sourceId}}"],
                memories: [],
                actions: [proposal],
              },
            },
          },
        ],
      },
    ],
  },
};

let served;
let browser;
let ada;
let projectId;
let invoiceId;

before(async () => {
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  ada = await newPerson("persona");
  projectId = await ada.rest.rpc("create_project", {
    project_name: "Fatture",
    project_description: null,
    p_expected_account_id: ada.account.id,
  });
  ({ id: invoiceId } = await createPlainTask(ada.rest, {
    accountId: ada.account.id,
    projectId,
    name: "Fattura elettronica",
    startDate: "2026-11-20",
    endDate: "2026-11-30",
  }));
  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "persona-chat"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-persona-chat-",
  });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
});

/** Runs in a page: keeps the names of the wake events it hears in `window.wakes`. */
function recordWakes() {
  window.wakes = [];
  for (const name of ["plinthwick-autonomy-action-ready", "plinthwick-work-schedule-changed"])
    window.addEventListener(name, () => window.wakes.push(name));
}

/** A person of an account of their own with a project, one task in it and a mission the persona follows there. */
async function missionOwner(prefix, projectName, taskName, goal) {
  const owner = await newPerson(prefix);
  const project = await owner.rest.rpc("create_project", {
    project_name: projectName,
    project_description: null,
    p_expected_account_id: owner.account.id,
  });
  const { id: taskId } = await createPlainTask(owner.rest, {
    accountId: owner.account.id,
    projectId: project,
    name: taskName,
    startDate: "2026-11-20",
    endDate: "2026-11-30",
  });
  // As the chat's "Segui questo progetto" sets it.
  await operatorRest().insert("office_brain_missions", [
    { account_id: owner.account.id, user_id: owner.id, project_id: project, goal },
  ]);
  return { owner, project, taskId };
}

describe("the persona's chat", () => {
  it("answers a question through its office job, and its proposal becomes a task on the board", async () => {
    const page = await browser.context.newPage();
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error.stack ?? error.message));
    page.on(
      "response",
      (response) => response.status() >= 400 && pageErrors.push(`${response.status()} ${response.url()}`),
    );
    page.on("console", (message) => ["error", "warning"].includes(message.type()) && pageErrors.push(message.text()));
    const params = new URLSearchParams({ email: ada.email, password: ada.password, project: projectId });
    await page.goto(`${served.pageUrl}?${params}`);
    const composer = page.getByRole("textbox", { name: "Parla con Tobbin" });
    await composer.waitFor({ timeout: 30_000 });
    await composer.fill("A che punto sono le Fatture?");
    await composer.press("Enter");

    const answer = page.getByLabel("Messaggio di Tobbin");
    await answer
      .getByText("Manca l’esportazione")
      .waitFor({ timeout: 60_000 })
      .catch(async (failure) => {
        const shown = await page.locator("body").innerText();
        throw new Error(`${failure.message}\nthe page shows:\n${shown}\npage errors:\n${pageErrors.join("\n")}`);
      });
    const citation = answer.locator("[data-citation]");
    assert.equal(await citation.innerText(), "Fattura elettronica", "the cited task, by its name");
    assert.equal(await answer.getByText("Fonti (1)").count(), 1);

    const [job] = await ada.rest.select(
      "office_brain_jobs",
      `select=status,kind,message_id&account_id=eq.${ada.account.id}`,
    );
    assert.deepEqual([job.status, job.kind], ["completed", "answer"]);
    const messages = await ada.rest.select("office_brain_messages", `select=role,project_id&order=created_at`);
    assert.deepEqual(
      messages.map((message) => [message.role, message.project_id]),
      [
        ["user", projectId],
        ["assistant", projectId],
      ],
    );

    const card = answer.getByRole("region", { name: "Proposta di Tobbin" });
    await card.getByText("Esportazione XML").waitFor();
    // The persona's default assignee is chosen first; the choice is kept for the office.
    await card.getByText("Scegli il responsabile prima di creare l’attività.").waitFor({ timeout: 20_000 });
    assert.equal(await card.getByRole("button", { name: "Crea attività" }).isDisabled(), true);
    await card.getByRole("combobox", { name: "Responsabile predefinito di Tobbin" }).selectOption(ada.id);
    await eventually(
      () => ada.rest.select("office_brain_task_defaults", `select=assignee_id&account_id=eq.${ada.account.id}`),
      (rows) => rows[0]?.assignee_id === ada.id,
      "the saved default assignee",
    );
    await card.getByRole("button", { name: "Crea attività" }).click();
    await card.getByRole("link", { name: "Apri l’attività" }).waitFor({ timeout: 20_000 });
    const [task] = await eventually(
      () =>
        ada.rest.select(
          "tasks",
          `select=id,name,review_checklist&project_id=eq.${projectId}&name=eq.${encodeURIComponent("Esportazione XML")}`,
        ),
      (rows) => rows.length === 1,
      "the proposed task",
    );
    assert.deepEqual(
      task.review_checklist.map((item) => item.text),
      ["Il file XML passa la validazione"],
    );
    const [onBoard] = await ada.rest.select("task_board_states", `select=column_id&task_id=eq.${task.id}`);
    assert.ok(onBoard?.column_id, "the new task stands in a column of the board");
    const assignees = await ada.rest.select("task_assignees", `select=user_id&task_id=eq.${task.id}`);
    assert.deepEqual(
      assignees.map((row) => row.user_id),
      [ada.id],
      "the default assignee is on the new task",
    );

    const location = () => page.getByTestId("location").innerText();
    await card.getByRole("link", { name: "Apri l’attività" }).click();
    await eventually(location, (text) => text === `/projects/${projectId}?task=${task.id}`, "the new task's page");
    await citation.click();
    await eventually(location, (text) => text === `/projects/${projectId}?task=${invoiceId}`, "the cited task's page");

    // Reopened (at its own address: the links moved the page's), the chat shows the stored
    // conversation and the applied proposal's result.
    await page.goto(`${served.pageUrl}?${params}`);
    const again = page.getByLabel("Messaggio di Tobbin");
    await again.getByRole("link", { name: "Apri l’attività" }).waitFor({ timeout: 30_000 });
    assert.equal(await again.getByRole("button", { name: "Crea attività" }).count(), 0, "applied only once");
    await page.close();
  });

  it("counts a new notification as unread, opens its page from the updates and reads it", async () => {
    const page = await browser.context.newPage();
    const params = new URLSearchParams({ email: ada.email, password: ada.password, project: projectId });
    await page.goto(`${served.pageUrl}?${params}`);
    const updatesTab = page.getByRole("tab", { name: /^Aggiornamenti/ });
    await updatesTab.waitFor({ timeout: 30_000 });
    const headerUnread = page.getByTestId("header-unread");
    await eventually(
      () => headerUnread.innerText(),
      (text) => text === "0",
      "nothing unread yet",
    );

    await operatorRest().insert("notifications", {
      account_id: ada.account.id,
      recipient_user_id: ada.id,
      type: "comment",
      project_id: projectId,
      task_id: invoiceId,
      title: "Nuovo commento",
      body: "Serve il codice destinatario.",
    });
    // The realtime change brings it in: the tab and the header count it.
    await page.getByRole("tab", { name: "Aggiornamenti (1)" }).waitFor({ timeout: 20_000 });
    assert.equal(await headerUnread.innerText(), "1");

    await updatesTab.click();
    await page.getByText("Hai un aggiornamento da leggere.").waitFor();
    await page.getByRole("button", { name: "Apri: Nuovo commento" }).click();
    await eventually(
      () => page.getByTestId("location").innerText(),
      (text) => text === `/projects/${projectId}?task=${invoiceId}`,
      "the notification's task page",
    );
    await page.getByRole("tab", { name: "Aggiornamenti", exact: true }).waitFor({ timeout: 20_000 });
    await eventually(
      () => headerUnread.innerText(),
      (text) => text === "0",
      "the header's count after reading",
    );
    const [stored] = await ada.rest.select("notifications", `select=read_at&recipient_user_id=eq.${ada.id}`);
    assert.ok(stored.read_at, "read in the backend too");
    await page.close();
  });

  it("asks for the project's briefing and shows it once this computer has run the job", async () => {
    const page = await browser.context.newPage();
    const params = new URLSearchParams({
      email: ada.email,
      password: ada.password,
      project: projectId,
      view: "assistant",
    });
    await page.goto(`${served.pageUrl}?${params}`);
    const section = page.getByTestId("project-briefing");
    await section
      .getByText("Resoconto: la fattura elettronica è in corso")
      .waitFor({ timeout: 60_000 })
      .catch(async (failure) => {
        const shown = await page.locator("body").innerText();
        throw new Error(`${failure.message}\nthe page shows:\n${shown}`);
      });
    assert.equal(await section.evaluate((details) => details.open), true, "a briefing not seen yet starts open");
    assert.equal(await section.getByText("Fonti (1)").count(), 1);
    const briefings = () =>
      ada.rest.select("office_brain_jobs", `select=status&kind=eq.briefing&project_id=eq.${projectId}`);
    assert.deepEqual(
      (await briefings()).map((job) => job.status),
      ["completed"],
    );

    // Opened again, the fresh briefing is shown without a new job.
    await page.goto(`${served.pageUrl}?${params}`);
    await section.getByText("Resoconto: la fattura elettronica è in corso").waitFor({ timeout: 30_000 });
    assert.equal((await briefings()).length, 1);
    await page.close();
  });

  it("starts from a welcome starter, and an answer's solution is published as a comment in its task", async () => {
    const page = await browser.context.newPage();
    const params = new URLSearchParams({ email: ada.email, password: ada.password, project: projectId });
    await page.goto(`${served.pageUrl}?${params}`);
    await page.getByRole("button", { name: "Cancella tutti i messaggi" }).click();
    await page.getByRole("button", { name: /^Crea attività/ }).click();
    await page.getByText("Cosa deve fare il nuovo task?").waitFor({ timeout: 30_000 });
    await page.getByText("Lo preparo per Fatture.").waitFor();
    await page.getByRole("button", { name: "Annulla creazione task" }).click();

    const composer = page.getByRole("textbox", { name: "Parla con Tobbin" });
    await composer.fill(SOLVING_QUESTION);
    await composer.press("Enter");
    const answer = page.getByLabel("Messaggio di Tobbin").filter({ hasText: "Te lo scrivo nell’attività." });
    const card = answer.getByRole("region", { name: "Proposta di Tobbin" });
    await card
      .getByText("Il codice destinatario è")
      .waitFor({ timeout: 60_000 })
      .catch(async (failure) => {
        throw new Error(`${failure.message}\nthe page shows:\n${await page.locator("body").innerText()}`);
      });
    const heading = await card.locator(".font-semibold").first().innerText();
    await card.getByRole("button", { name: "Pubblica la soluzione" }).click();
    await card.getByText(`Soluzione pubblicata in ${heading}.`).waitFor({ timeout: 20_000 });
    const comments = await ada.rest.select(
      "task_comments",
      `select=content,author_user_id,tasks(name)&project_id=eq.${projectId}`,
    );
    assert.deepEqual(comments, [
      { content: "Il codice destinatario è **0000000**.", author_user_id: ada.id, tasks: { name: heading } },
    ]);
    await page.close();
  });

  it("shows a delegation Autopilot prepared from an answer, and approving it makes it ready", async () => {
    await fetch(`${backendSettings().url}/rest/v1/office_autonomy_rules`, {
      method: "POST",
      headers: ada.rest.headers,
      body: JSON.stringify({ account_id: ada.account.id, user_id: ada.id, project_id: projectId, enabled: true }),
    }).then(async (response) => assert.ok(response.ok, `autopilot is on: ${await response.text()}`));
    const page = await browser.context.newPage();
    const params = new URLSearchParams({ email: ada.email, password: ada.password, project: projectId });
    await page.goto(`${served.pageUrl}?${params}`);
    const composer = page.getByRole("textbox", { name: "Parla con Tobbin" });
    await composer.waitFor({ timeout: 30_000 });
    await composer.fill(DELEGATING_QUESTION);
    await composer.press("Enter");

    const answer = page.getByLabel("Messaggio di Tobbin").filter({ hasText: "Le firma il Costruttore." });
    const card = answer.getByRole("region", { name: "Proposta di Autopilot: Avvio degli agenti" });
    await card.getByText("Da approvare").waitFor({ timeout: 60_000 });
    assert.match(await card.innerText(), /Firma le fatture\./);
    const otherWindow = await browser.context.newPage();
    await otherWindow.goto(`${served.pageUrl}?${params}`);
    await otherWindow.getByRole("textbox", { name: "Parla con Tobbin" }).waitFor({ timeout: 30_000 });
    for (const opened of [page, otherWindow]) await opened.evaluate(recordWakes);
    await card.getByRole("button", { name: "Approva" }).click();
    await card.getByText("Approvata, in coda").waitFor({ timeout: 20_000 });
    await eventually(
      () => otherWindow.evaluate(() => window.wakes),
      (wakes) => wakes.length === 1,
      "the other window is woken",
    );
    // Anything the other window passed back would reach this one before what it raises next.
    await otherWindow.evaluate(() => window.dispatchEvent(new Event("plinthwick-work-schedule-changed")));
    const wakes = await eventually(
      () => page.evaluate(() => window.wakes),
      (seen) => seen.length === 2,
      "the wakes here",
    );
    assert.deepEqual(wakes, ["plinthwick-autonomy-action-ready", "plinthwick-work-schedule-changed"]);
    await otherWindow.close();
    assert.equal(await card.getByRole("button", { name: "Approva" }).count(), 0);

    const [action] = await ada.rest.select(
      "office_autonomy_actions",
      `select=status,approved,action&project_id=eq.${projectId}`,
    );
    assert.deepEqual([action.status, action.approved, action.action.instruction], ["ready", true, "Firma le fatture."]);
    const tasks = await ada.rest.select("tasks", `select=id&project_id=eq.${projectId}`);
    assert.ok(
      tasks.some((task) => task.id === action.action.taskId),
      "a task of the project is delegated",
    );

    // Autopilot's log lists it, and opens it in the proposal dialog.
    await page.getByText("Registro di Autopilot · 1").click({ timeout: 20_000 });
    await page.getByRole("button", { name: "Apri", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Proposta di Autopilot" });
    await dialog.getByText("Approvata, in coda").waitFor({ timeout: 20_000 });
    assert.match(await dialog.innerText(), /Firma le fatture\./);
    await page.close();
  });

  it("shows the project's tasks in the tasks tab, and keeps the update preferences in the backend", async () => {
    const page = await browser.context.newPage();
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error.stack ?? error.message));
    page.on("console", (message) => message.type() === "error" && pageErrors.push(message.text()));
    const params = new URLSearchParams({ email: ada.email, password: ada.password, project: projectId });
    await page.goto(`${served.pageUrl}?${params}`);
    await page.getByRole("tab", { name: "Task" }).click({ timeout: 30_000 });
    await page
      .getByText("Fattura elettronica")
      .first()
      .waitFor({ timeout: 30_000 })
      .catch(async (failure) => {
        const shown = await page.locator("body").innerText();
        throw new Error(`${failure.message}\nthe page shows:\n${shown}\npage errors:\n${pageErrors.join("\n")}`);
      });

    await page.getByRole("tab", { name: /^Aggiornamenti/ }).click();
    await page.getByRole("button", { name: "Preferenze aggiornamenti" }).click();
    const dialog = page.getByRole("dialog", { name: "Preferenze di Tobbin" });
    const comments = dialog.getByRole("switch", { name: "Email per Commenti" });
    await eventually(
      () => comments.isChecked(),
      (checked) => checked === true,
      "mail for comments on, as every member starts",
    );
    await comments.click();
    await dialog.getByRole("switch", { name: "Avvisi di Tobbin" }).click();
    const stored = () =>
      ada.rest.select(
        "notification_preferences",
        `select=type,channel,enabled&enabled=is.false&account_id=eq.${ada.account.id}&order=type`,
      );
    await eventually(stored, (rows) => rows.length === 2, "both switches stored off");
    assert.deepEqual(await stored(), [
      { type: "agent", channel: "in_app", enabled: false },
      { type: "comment", channel: "email", enabled: false },
    ]);

    // Opened again, the dialog reads them back.
    await page.reload();
    await page.getByRole("tab", { name: /^Aggiornamenti/ }).click({ timeout: 30_000 });
    await page.getByRole("button", { name: "Preferenze aggiornamenti" }).click();
    await eventually(
      () => page.getByRole("switch", { name: "Email per Commenti" }).isChecked(),
      (checked) => checked === false,
      "the stored switch read back",
    );
    await page.close();
  });

  it("observes a mission on this computer and shows its summary and what it remembers in the notes", async () => {
    const { owner, project, taskId } = await missionOwner(
      "mission",
      "Incassi",
      "Sollecito clienti",
      "Incassare le fatture",
    );
    const page = await browser.context.newPage();
    const params = new URLSearchParams({ email: owner.email, password: owner.password, project, view: "notes" });
    await page.goto(`${served.pageUrl}?${params}`);
    await page.getByText("Da sapere").click({ timeout: 30_000 });
    const missions = page.getByRole("region", { name: "Missioni" });
    await missions
      .getByText("Osservato: Incassare le fatture, resta Sollecito clienti.")
      .waitFor({ timeout: 60_000 })
      .catch(async (failure) => {
        const shown = await page.locator("body").innerText();
        throw new Error(`${failure.message}\nthe page shows:\n${shown}`);
      });
    assert.equal(await missions.getByText(/^Ultimo controllo: /).count(), 1);
    const [job] = await owner.rest.select("office_brain_jobs", "select=kind,status,message_id");
    assert.deepEqual(job, { kind: "mission", status: "completed", message_id: null });

    const memory = page.getByRole("region", { name: "Memoria" });
    await memory.getByText("Il cliente paga a 60 giorni.").waitFor({ timeout: 30_000 });
    await memory.getByRole("button", { name: "Sollecito clienti" }).click();
    await page.getByTestId("location").getByText(`/projects/${project}?task=${taskId}`).waitFor({ timeout: 10_000 });

    // Its owner forgets the memory: it leaves the notes, the backend and the memory graph.
    const graphMemories = async () =>
      (await owner.rest.rpc("office_memory_global_read", { p_account_id: owner.account.id })).nodes.filter(
        (node) => node[2] === "memory",
      );
    assert.equal((await graphMemories()).length, 1, "the memory is a node of the owner's graph");
    await page.goto(`${served.pageUrl}?${params}`);
    await page.getByText("Da sapere").click({ timeout: 30_000 });
    await memory.getByText("Il cliente paga a 60 giorni.").waitFor({ timeout: 30_000 });
    await memory.getByRole("button", { name: "Dimentica" }).click();
    await memory.waitFor({ state: "detached", timeout: 20_000 });
    assert.deepEqual(await owner.rest.select("office_brain_memories", "select=id"), []);
    assert.deepEqual(await graphMemories(), [], "and its node left the graph");
    await page.close();
  });
});

// A computer with no model and no script: the built-in agent answers the
// persona's office jobs with what the office holds, so questions and mission
// looks still complete.
describe("the persona's chat without a model", () => {
  let offline;
  before(async () => {
    offline = await serveWithAgentHost({
      pageDir: path.join(E2E_DIR, "persona-chat"),
      hostSettings: {},
      prefix: "plinthwick-persona-offline-",
    });
  });
  after(() => offline?.stop());

  it("answers a question and looks at a mission from the office's data", async () => {
    const { owner, project } = await missionOwner("offline", "Cantiere", "Ponteggio", "Chiudere il cantiere");
    const page = await browser.context.newPage();
    const params = new URLSearchParams({ email: owner.email, password: owner.password, project, view: "notes" });
    await page.goto(`${offline.pageUrl}?${params}`);
    const shown = async (failure) => {
      throw new Error(`${failure.message}\nthe page shows:\n${await page.locator("body").innerText()}`);
    };

    await page.getByText("Da sapere").click({ timeout: 30_000 });
    await page
      .getByRole("region", { name: "Missioni" })
      .getByText(/^Missione «Chiudere il cantiere»: .*«Ponteggio»/)
      .waitFor({ timeout: 60_000 })
      .catch(shown);
    await page.getByText("Da sapere").click();

    const composer = page.getByRole("textbox", { name: "Parla con Tobbin" });
    await composer.fill("Come va il cantiere?");
    await composer.press("Enter");
    const answer = page.getByLabel("Messaggio di Tobbin");
    await answer
      .getByText(/^Hai chiesto: «Come va il cantiere\?»/)
      .waitFor({ timeout: 60_000 })
      .catch(shown);
    assert.equal(await answer.locator("[data-citation]").count(), 0, "the answer cites no marker");
    const jobs = await owner.rest.select("office_brain_jobs", "select=kind,status,error&order=created_at");
    assert.deepEqual(
      jobs.map((job) => [job.kind, job.status, job.error]),
      [
        ["mission", "completed", null],
        ["answer", "completed", null],
      ],
    );
    await page.close();
  });
});
