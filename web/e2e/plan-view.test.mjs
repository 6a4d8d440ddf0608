// The project's plan page against the real local backend: a version that
// fails the readiness checks lists them and is not approved; a sound version
// is approved, its first phase started early after a confirmation, and the
// phase's tasks appear on the board, linked to the plan; the history
// compares each version with the one before it, and the owner deletes the
// plan.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { after, before, describe, it } from "node:test";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { backendSettings, createWorkingUser, operatorRest, signedInRest } from "./backend.mjs";
import { eventually } from "./waitFor.mjs";

const run = Date.now().toString(36);
const owner = { email: `plan-view-${run}@example.test`, password: "plan-view-password-1" };
const ANALYSIS_ID = "1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed";
const PLAN_ID = "6ec0bd7f-11c0-43da-975e-2a8ad9ebae0b";

const task = (key, title, startDate, endDate) => ({
  key,
  title,
  description: `Fare ${title}`,
  inputs: [],
  deliverables: [`${title} pronta`],
  startDate,
  endDate,
  acceptanceCriteria: [`${title} verificata`],
  dependsOnKeys: [],
  existingTaskId: null,
});

const link = (taskId) => ({
  analysis_id: ANALYSIS_ID,
  work_plan_id: PLAN_ID,
  section_id: "s1",
  requirement_id: "R1",
  acceptance_criteria_id: "C1",
  task_id: taskId,
  relationship_type: "implements",
  coverage: "complete",
});

const planDocument = (traceability) => ({
  id: PLAN_ID,
  analysis: {
    id: ANALYSIS_ID,
    status: "ready_for_planning",
    requirements: [{ id: "R1", sectionId: "s1", text: "Il menu", acceptanceCriteria: [{ id: "C1", text: "Prezzi" }] }],
  },
  traceability,
  objective: "Aprire il sito del ristorante",
  mode: "milestones",
  assumptions: [],
  phases: [
    {
      key: "base",
      title: "Base del sito",
      goal: "Il menu in linea",
      startDate: "2027-01-04",
      endDate: "2027-01-15",
      acceptanceCriteria: ["Il menu si apre"],
      release: { version: "1.0.0", title: "Sito in linea", acceptanceCriteria: ["Il sito risponde"] },
      tasks: [
        task("menu", "Pagina del menu", "2027-01-04", "2027-01-08"),
        task("foto", "Foto", "2027-01-08", "2027-01-15"),
      ],
    },
  ],
});

let server;
let browser;
let page;
let rest;
let projectId;

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  await createWorkingUser(owner.email, owner.password, "Trattoria");
  rest = await signedInRest(owner.email, owner.password);
  const [{ id: accountId }] = await rest.select("accounts", "select=id");
  projectId = await rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: accountId,
  });
  await signInOnce(browser, server.url, owner);
  page = await browser.context.newPage();
  await page.goto(`${server.url}/projects/${projectId}/plan`);
  await page.getByText("Nessun piano per questo progetto.").waitFor();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const view = () => page.getByTestId("project-plan-view");

/** Writes what the plan worker would have written, with the backend's service key. */
function workerWrite(table, rows) {
  const key = process.env.PLINTHWICK_SERVICE_KEY;
  return fetch(`${backendSettings().url}/rest/v1/${table}`, {
    method: "POST",
    headers: {
      apikey: key,
      Authorization: `Bearer ${key}`,
      "Content-Type": "application/json",
      Prefer: "resolution=merge-duplicates",
    },
    body: JSON.stringify(rows),
  }).then(async (response) => assert.ok(response.ok, `${table}: ${await response.text()}`));
}

describe("the plan page", () => {
  it("lists the checks a version fails and does not approve it", async () => {
    await rest.rpc("save_project_plan_version", {
      p_project_id: projectId,
      p_document: planDocument([link("menu")]),
      p_planner_agent_id: null,
      p_note: "Prima stesura",
      p_expected_version: null,
    });
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("plinthwick-project-plan-changed", { detail: {} })));
    await view().getByText("Versione corrente · v1").waitFor();
    assert.equal(await page.getByTestId("plan-status").innerText(), "Bozza");
    const checks = page.getByTestId("plan-approval-checks");
    await checks.getByText("Task senza riferimenti all’analisi: Foto (foto).").waitFor();
    assert.equal(await page.getByTestId("plan-task-menu").getByText("Verrà creata all’avvio della fase").count(), 1);

    await view().getByRole("button", { name: "Approva il piano" }).click();
    await view().getByRole("alert").filter({ hasText: "Task senza riferimenti all’analisi: Foto (foto)." }).waitFor();
    const [plan] = await rest.select("project_plans", `select=status&project_id=eq.${projectId}`);
    assert.equal(plan.status, "draft");
  });

  it("approves a sound version and starts its first phase early", async () => {
    await rest.rpc("save_project_plan_version", {
      p_project_id: projectId,
      p_document: planDocument([link("menu"), link("foto")]),
      p_planner_agent_id: null,
      p_note: "Collegata la foto",
      p_expected_version: 1,
    });
    await page.reload();
    await view().getByText("Versione corrente · v2").waitFor();
    assert.equal(await page.getByTestId("plan-approval-checks").count(), 0);
    // Another member publishes v3 while this page still shows v2: approving v2 is refused, v3 is loaded
    // with what changed, and v3 stays a draft until it is approved in turn.
    await rest.rpc("save_project_plan_version", {
      p_project_id: projectId,
      p_document: {
        ...planDocument([link("menu"), link("foto")]),
        assumptions: ["Le foto arrivano entro gennaio"],
      },
      p_planner_agent_id: null,
      p_note: "Ipotesi sulle foto",
      p_expected_version: 2,
    });
    await view().getByRole("button", { name: "Approva il piano" }).click();
    const changed = page.getByTestId("plan-approval-changed");
    await changed.getByText("La versione v2 è stata sostituita dalla v3. Rivedi le modifiche caricate.").waitFor();
    await changed.getByTestId("plan-change-assumptions").waitFor();
    assert.equal(await page.getByTestId("plan-status").innerText(), "Bozza");
    await view().getByRole("button", { name: "Approva il piano" }).click();
    await eventually(
      () => page.getByTestId("plan-status").innerText(),
      (status) => status === "Approvato",
      "the plan is shown approved",
    );

    // The plan as approved: its assumptions, and a milestone phase by its target date.
    await page.getByTestId("plan-document-summary").getByText("Le foto arrivano entro gennaio").waitFor();
    const phase = page.getByTestId("plan-phase-base");
    await phase.getByText("Data del traguardo: 2027-01-15 · Lavoro previsto: 2027-01-04 → 2027-01-15").waitFor();
    assert.equal(await phase.getByTestId("plan-phase-progress").innerText(), "0/2", "no task of the phase is done yet");
    // Each task not yet started starts on its own date, or now from the button showing it.
    const fotoStart = phase.getByTestId("plan-task-foto").getByTestId("plan-task-start");
    assert.equal(await fotoStart.innerText(), "Inizio previsto il 2027-01-08");
    const phaseStart = phase.getByTestId("plan-phase-start");
    assert.equal(await phaseStart.innerText(), "Inizio previsto il 2027-01-04");
    await phaseStart.click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("La fase “Base del sito” parte ora").waitFor();
    await dialog.getByText("una nuova versione richiede un nuovo avvio").waitFor();
    await dialog.getByRole("button", { name: "Avvia ora" }).click();
    await phase.getByText("Avvio richiesto").first().waitFor();
    assert.equal(await phase.getByTestId("plan-task-start").count(), 0, "the phase's tasks are all requested");
    await eventually(
      () => phase.getByText("Verrà creata all’avvio della fase").count(),
      (count) => count === 0,
      "the phase's tasks are on the board",
    );

    const links = await rest.select("project_plan_tasks", "select=task_key,task_id&order=task_key");
    assert.deepEqual(
      links.map((row) => row.task_key),
      ["foto", "menu"],
    );
    const tasks = await rest.select("tasks", `select=name&project_id=eq.${projectId}&order=task_number`);
    assert.deepEqual(
      tasks.map((row) => row.name),
      ["Piano · Aprire il sito del ristorante", "Pagina del menu", "Foto"],
    );
    const [plan] = await rest.select(
      "project_plans",
      `select=status,action,action_status&project_id=eq.${projectId}&version=eq.3`,
    );
    assert.deepEqual([plan.status, plan.action.kind, plan.action_status], ["approved", "prepare_branch", "pending"]);
  });

  it("opens a linked task inside a collapsed phase, and lists the requirements with their coverage", async () => {
    const phase = page.getByTestId("plan-phase-base");
    await phase.locator("summary").first().click();
    await view().getByRole("button", { name: "Espandi tutto" }).waitFor();
    assert.equal(await phase.evaluate((element) => element.open), false);
    await page.evaluate(() => {
      window.history.pushState({}, "", `${window.location.pathname}?task=foto`);
      window.dispatchEvent(new PopStateEvent("popstate"));
    });
    const task = page.getByTestId("plan-task-foto");
    await eventually(
      () => page.evaluate(() => document.activeElement?.closest("li")?.dataset.testid ?? ""),
      (focused) => focused === "plan-task-foto",
      "the linked task's summary has the focus",
    );
    assert.equal(await phase.evaluate((element) => element.open), true);
    assert.equal(await task.locator("details").evaluate((element) => element.open), true);
    await task.getByText("Foto verificata").waitFor();
    assert.equal(
      await page
        .getByTestId("plan-task-menu")
        .locator("details")
        .evaluate((element) => element.open),
      false,
    );

    const requirements = page.getByTestId("plan-requirements");
    await requirements.getByText("Requisiti · 1").click();
    const row = requirements.getByTestId("plan-requirement-R1");
    await row.getByText("Completa").waitFor();
    assert.equal(
      await row.getByRole("link", { name: "Apri requisito nell’analisi" }).getAttribute("href"),
      `/projects/${projectId}/analysis?requirement=R1`,
    );
    await requirements.getByLabel("Cerca requisiti").fill("prezzi");
    await row.waitFor();
    await requirements.getByLabel("Cerca requisiti").fill("consegna");
    await row.waitFor({ state: "detached" });
  });

  it("shows the phase's release, the evidence of its check and its corrective tasks in order", async () => {
    const [plan] = await rest.select("project_plans", `select=id&project_id=eq.${projectId}&version=eq.3`);
    const [menu] = await rest.select("project_plan_tasks", `select=task_id&plan_id=eq.${plan.id}&task_key=eq.menu`);
    const check = (criterion, status, evidence) => ({
      criterion,
      status,
      coverage: "complete",
      limitations: [],
      evidence,
    });
    await workerWrite("project_plan_phases", {
      plan_id: plan.id,
      phase_key: "base",
      status: "active",
      repair_round: 2,
      report: {
        summary: "Il menu si apre, la foto manca.",
        checks: [
          check("Il menu si apre", "passed", "ls menu.html"),
          check("Foto verificata", "failed", "ls foto.jpg"),
          check("Il sito risponde", "not_tested", ""),
        ],
        verifiedHead: "0123456789abcdef0123",
        planVersion: 3,
        humanOverrides: [{ criteria: ["Il menu si apre"] }],
      },
    });
    const repair = (round, batch, criterion) => ({
      plan_id: plan.id,
      task_key: `base:check:${round}:${batch}`,
      task_id: null,
      phase_key: "base",
      repair_evidence: [{ criterion, command: `ls ${criterion}` }],
    });
    await workerWrite("project_plan_tasks", [
      repair(2, 1, "foto.jpg"),
      repair(1, 2, "menu.html"),
      repair(1, 1, "foto.png"),
    ]);
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("plinthwick-project-plan-changed", { detail: {} })));

    const phase = page.getByTestId("plan-phase-base");
    await phase.getByText("Verifiche aperte", { exact: false }).first().waitFor();
    const release = phase.getByTestId("plan-phase-release");
    await release.getByText("Release 1.0.0 · Sito in linea").waitFor();
    await release.getByText("Consegna finale").waitFor();
    await release.getByText("Il sito risponde").waitFor();
    const evidence = phase.getByTestId("plan-phase-evidence");
    await evidence.getByText("Piano verificato · v3").waitFor();
    await evidence.getByText("0123456789ab").waitFor();
    assert.deepEqual(
      await evidence.getByTestId("plan-phase-check").evaluateAll((rows) => rows.map((row) => row.textContent)),
      [
        "Superato · Il menu si apre · Copertura completaRicontrollo della checklist approvata manualmentels menu.html",
        "Non superato · Foto verificata · Copertura completals foto.jpg",
        "Non verificato · Il sito risponde · Copertura completa",
      ],
    );
    const repairs = phase.getByTestId("plan-phase-repairs");
    await repairs.getByText("Attività correttive").waitFor();
    assert.deepEqual(
      await repairs.locator("[data-testid^=plan-repair-]").evaluateAll((rows) => rows.map((row) => row.dataset.testid)),
      ["plan-repair-base:check:1:1", "plan-repair-base:check:1:2", "plan-repair-base:check:2:1"],
    );
    await repairs.getByText("Correzione · giro 2 · lotto 1").waitFor();
    await repairs.getByText("ls foto.jpg").waitFor();
    assert.ok(menu.task_id, "the plan's own task stays linked");
  });

  it("notes under each task that it started, a checklist approved by hand, and a task gone from the board", async () => {
    const operator = operatorRest();
    const [plan] = await rest.select("project_plans", `select=id&project_id=eq.${projectId}&version=eq.3`);
    const [foto, menu] = await rest.select(
      "project_plan_tasks",
      `select=task_key,task_id&plan_id=eq.${plan.id}&task_key=in.(foto,menu)&order=task_key`,
    );
    const [{ account_id: accountId }] = await rest.select("projects", `select=account_id&id=eq.${projectId}`);
    const [shown, failed] = [randomUUID(), randomUUID()];
    await operator.update("tasks", `id=eq.${menu.task_id}`, {
      review_checklist: [
        { id: shown, text: "Il menu si apre" },
        { id: failed, text: "I prezzi sono in euro" },
      ],
    });
    await operator.insert("office_task_reviews", {
      task_id: menu.task_id,
      project_id: projectId,
      account_id: accountId,
      status: "failed",
      revision: 1,
      report: {
        checks: [
          { id: shown, status: "passed" },
          { id: failed, status: "failed" },
        ],
      },
    });
    await operator.update("project_plan_tasks", `plan_id=eq.${plan.id}&task_key=eq.menu`, {
      human_override: { criteria: ["Il menu si apre", "I prezzi sono in euro"] },
    });
    await operator.update("tasks", `id=eq.${foto.task_id}`, { archived_at: new Date().toISOString() });
    await page.evaluate(
      (id) => window.dispatchEvent(new CustomEvent("plinthwick-tasks-changed", { detail: { projectId: id } })),
      projectId,
    );
    const expand = view().getByRole("button", { name: "Espandi tutto" });
    if (await expand.count()) await expand.click();

    const menuRow = page.getByTestId("plan-task-menu");
    await menuRow.getByText("Attività già avviata: non si modifica in questa versione.").waitFor();
    const checklist = menuRow.getByTestId("plan-task-manual-checklist");
    // The link and the task's review come in separate reads.
    await eventually(
      () => checklist.textContent(),
      (text) => text === "Checklist approvata manualmenteNon superato · I prezzi sono in euro",
      "the hand-approved checklist lists the result that did not pass",
    );
    await page
      .getByTestId("plan-task-foto")
      .getByText("L’attività collegata non è più sulla board: è stata eliminata o archiviata.")
      .waitFor();
    assert.equal(await menuRow.getByText("L’attività collegata non è più sulla board", { exact: false }).count(), 0);
    await operator.update("tasks", `id=eq.${foto.task_id}`, { archived_at: null });
  });

  it("compares each version with the previous one, and lets the owner delete the plan", async () => {
    const entry = page.getByTestId("plan-version-2");
    await entry.getByText("v1 → v2").click();
    await entry.getByTestId("plan-change-traceability").getByText("Modificato").waitFor();
    await page.getByTestId("plan-version-1").getByText("v1", { exact: true }).click();
    await page.getByTestId("plan-version-1").getByText("Prima versione del piano.").waitFor();

    await view().getByRole("button", { name: "Cancella piano" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Cancellare il piano di Sito?").waitFor();
    await dialog.getByRole("button", { name: "Conferma cancellazione" }).click();
    await view().getByText("Nessun piano per questo progetto.").waitFor();
    assert.deepEqual(await rest.select("project_plans", `select=id&project_id=eq.${projectId}`), []);
    const tasks = await rest.select("tasks", `select=name&project_id=eq.${projectId}`);
    assert.equal(tasks.length, 3);
  });
});
