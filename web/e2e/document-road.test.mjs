// From an analysis to a started plan on real parts: the real backend and
// its storage, the agent host with its deterministic agent editing the
// documents in a real project folder that is a git repository, a real
// browser. The analysis agent's first run turns a draft into a structured
// analysis with one open decision, checkpointing the file as it goes; the
// answer is incorporated by a second run, which leaves the analysis ready
// for the plan. The planning agent then writes the plan from that published
// revision; a person edits it into version 2, published from the plan file
// beside version 1; the plan is approved and its phase started, and this computer's
// plan worker makes the plan's feature branch in the repository. Every
// published revision is the file the agent wrote, and each earlier one stays
// as it was. A last run reviews the decisions in their context.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, newPerson as person, operatorRest, projectWithAnalysisDraft } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { inspectAndStartOn } from "./planSetup.mjs";
import { scratchRepository } from "./scratchRepo.mjs";
import { eventually } from "./waitFor.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const SOURCE_TEXT = "# Sito\nIl menu mostra i piatti con i prezzi.\nLe foto arrivano dal fotografo.";
const QUOTE = "Il menu mostra i piatti con i prezzi.";
const CLOSING = "<!-- /document:text -->";
const sha256 = (text) => createHash("sha256").update(text).digest("hex");

const draft = {
  revision: 1,
  status: "draft",
  sources: [{ id: "source_text", filename: "analisi-progetto.md", text: SOURCE_TEXT }],
  sections: [],
  requirements: [],
  decisions: [],
};

const ALLERGENS = "Il menu mostra i prezzi in euro e i 14 allergeni";
const GAP = {
  title: "Allergeni",
  description: "Il menu non dice quali allergeni indicare per ogni piatto.",
  question: "Quali allergeni vanno indicati nel menu?",
  suggestedOptions: ["Tutti i 14 allergeni", "Nessuno"],
  requirementId: "R1",
  criterionId: "C1",
  reason: "Le attività del menu dipendono dagli allergeni da mostrare.",
};

// The deterministic analysis agent: it applies whichever of its edits fit
// the file it is given (a first run finds empty chapters, a later run an
// answered decision), checkpoints, and delivers.
function agentsScript(analysisId) {
  const requirement = {
    id: "R1",
    sectionId: "section_source_text",
    text: "Il menu mostra i prezzi",
    sourceQuote: QUOTE,
    evidence: [{ sourceId: "source_text", sourceHash: sha256(SOURCE_TEXT), startLine: 2, endLine: 2, quote: QUOTE }],
    acceptanceCriteria: [{ id: "C1", text: "Ogni piatto ha un prezzo" }],
  };
  const decision = {
    decision_id: "D1",
    analysis_id: analysisId,
    title: "Valuta",
    description: "La valuta dei prezzi non è indicata.",
    decision_type: "missing_information",
    related_section_ids: ["section_source_text"],
    related_requirement_ids: ["R1"],
    related_acceptance_criteria_ids: ["C1"],
    question: "In quale valuta sono i prezzi?",
    suggested_options: ["Euro", "Franchi"],
    recommended_option: "Euro",
    blocking: true,
    priority: "high",
    status: "pending",
    rationale: "Serve per mostrare i prezzi.",
    response: null,
  };
  const review = [{ sourceId: "source_text", outcome: "analyzed", rationale: "Unica fonte del progetto." }];
  const decisionReview = {
    verdict: "confirmed",
    rationale: "La fonte non indica la valuta.",
    evidence: [{ sourceId: "source_text", quote: QUOTE }],
    duplicateOf: null,
    reviewedRevision: 1,
    originalBlocking: true,
  };
  const delivered = (kind) => ({
    final: JSON.stringify({
      complete: true,
      path: `.plinthwick/documents/${kind}/${kind}.md`,
      reason: null,
      analysisGaps: [],
    }),
  });
  const edit = (old, replacement, file = "analysis.md") => ({
    tool: "edit_file",
    args: { path: file, old, new: replacement },
  });
  return {
    defaultProvider: "scripted",
    scripted: {
      turns: [
        {
          match: ['"document":"analysis.md"', '"intent":"review"'],
          steps: [
            edit(
              '"decision_type": "missing_information",',
              `"decision_type": "missing_information", "review": ${JSON.stringify(decisionReview)},`,
            ),
            edit('"sourceReview": []', `"sourceReview": ${JSON.stringify(review)}`),
            { tool: "checkpoint_document" },
            delivered("analysis"),
          ],
        },
        {
          match: ['"document":"analysis.md"', '"intent":"classify"'],
          steps: [
            { activity: "Ricerca dei passaggi architetturali" },
            edit('"sourceReview": []', `"sourceReview": ${JSON.stringify(review)}`),
            { tool: "checkpoint_document" },
            delivered("analysis"),
          ],
        },
        {
          match: '"document":"analysis.md"',
          steps: [
            { activity: "Lettura delle fonti" },
            { tool: "read_file", args: { path: "resources/manifest.json" } },
            edit('"requirements": []', `"requirements": ${JSON.stringify([requirement])}`),
            { tool: "checkpoint_document" },
            edit('"decisions": []', `"decisions": ${JSON.stringify([decision])}`),
            edit('"status": "answered"', '"status": "resolved"'),
            // Only once the currency is in, the answer on the allergens goes in too.
            edit(`Il menu mostra i prezzi in euro\n\n${CLOSING}`, `${ALLERGENS}\n\n${CLOSING}`),
            edit(`Il menu mostra i prezzi\n\n${CLOSING}`, `Il menu mostra i prezzi in euro\n\n${CLOSING}`),
            edit('"sourceReview": []', `"sourceReview": ${JSON.stringify(review)}`),
            { tool: "checkpoint_document" },
            delivered("analysis"),
          ],
        },
        {
          match: ['"document":"plan.md"', '"intent":"revise"'],
          steps: [
            edit(`Stile del sito\n\n${CLOSING}`, `Stile e colori del sito\n\n${CLOSING}`, "plan.md"),
            { tool: "checkpoint_document" },
            delivered("plan"),
          ],
        },
        {
          // The first plan run finds a gap in the analysis and stops on it.
          match: ['"document":"plan.md"', '"resume":false'],
          steps: [
            {
              final: JSON.stringify({
                complete: false,
                path: ".plinthwick/documents/plan/plan.md",
                reason: "L’analisi non dice quali allergeni indicare.",
                analysisGaps: [GAP],
              }),
            },
          ],
        },
        {
          match: '"document":"plan.md"',
          steps: [
            { tool: "read_file", args: { path: "resources/manifest.json" } },
            edit('"phases": []', `"phases": ${JSON.stringify(PHASES)}`, "plan.md"),
            edit('"traceability": []', `"traceability": ${JSON.stringify(traceability(analysisId))}`, "plan.md"),
            { tool: "checkpoint_document" },
            delivered("plan"),
          ],
        },
        {
          match: ['"intent":"edit"', '"question":"Aggiungi gli allergeni"'],
          steps: [
            {
              final: {
                json: {
                  answer: "Propongo di citare gli allergeni.",
                  references: ["{{input.editablePassageIds.0}}"],
                  edits: [
                    {
                      passageId: "{{input.editablePassageIds.0}}",
                      replacement: "Il menu mostra i piatti con i prezzi e gli allergeni.",
                    },
                  ],
                },
              },
            },
          ],
        },
        {
          match: '"currentSetup"',
          steps: [
            {
              final: {
                json: {
                  summary: "Un sito di poche pagine.",
                  constraints: [{ field: "Valuta", value: "Euro", evidence: "i piatti con i prezzi" }],
                  suggestions: [{ field: "Hosting", value: "Statico", reason: "Poche pagine.", alternatives: "" }],
                  questions: ["Serve un dominio proprio?"],
                },
              },
            },
          ],
        },
        {
          match: '"skills"',
          steps: [
            {
              final: {
                json: {
                  executorAgentId: "{{input.agents.0.id}}",
                  reviewerAgentId: "{{input.agents.0.id}}",
                  reason: "L’Analista segue le attività.",
                },
              },
            },
          ],
        },
      ],
    },
  };
}

const SERVER = `
const { readFileSync } = require("node:fs");
const http = require("node:http");
const server = http.createServer((_request, response) => response.end(readFileSync("message.txt", "utf8")));
server.listen(0, "127.0.0.1", () => console.log("ready on http://127.0.0.1:" + server.address().port + "/."));
`;

async function answer(url) {
  try {
    return await (await fetch(url)).text();
  } catch {
    return null;
  }
}

const START = "2027-01-04";
const PHASES = [
  {
    key: "base",
    title: "Base del sito",
    goal: "Il menu con i prezzi",
    startDate: START,
    endDate: "2027-01-15",
    acceptanceCriteria: ["Il menu si apre con i prezzi"],
    release: null,
    tasks: [
      {
        key: "home",
        title: "Menu",
        description: "Scrivere la pagina del menu",
        inputs: [],
        deliverables: ["menu.html"],
        startDate: START,
        endDate: "2027-01-08",
        acceptanceCriteria: ["menu.html mostra i prezzi"],
        dependsOnKeys: [],
        existingTaskId: null,
      },
      {
        key: "style",
        title: "Stile",
        description: "Aggiungere il foglio di stile",
        inputs: [],
        deliverables: ["style.css"],
        startDate: "2027-01-08",
        endDate: "2027-01-15",
        acceptanceCriteria: ["style.css esiste"],
        dependsOnKeys: ["home"],
        existingTaskId: null,
      },
    ],
  },
];

// The plan's links to the analysis; the plan's own id is the document id
// the run names in its message.
const traceability = (analysisId) =>
  [
    ["home", "implements", "complete"],
    ["style", "validates", "partial"],
  ].map(([task, relationship, coverage]) => ({
    analysis_id: analysisId,
    work_plan_id: "{{input.documentId}}",
    section_id: "section_source_text",
    requirement_id: "R1",
    acceptance_criteria_id: "C1",
    task_id: task,
    relationship_type: relationship,
    coverage,
  }));

let served;
let browser;
let page;
let repo;
let folder;
let ada;
let projectId;

const view = () => page.getByTestId("project-analysis-view");
const planView = () => page.getByTestId("project-plan-view");

/** Waits for a text inside a part of the page; on a time-out, says what that part showed instead. */
const shows = (part, text, timeout) =>
  part
    .getByText(text)
    .waitFor({ timeout })
    .catch(async (failure) => {
      throw new Error(`${failure.message}\n${await part.innerText()}`);
    });
const documentFile = () => readFile(path.join(folder, ".plinthwick/documents/analysis/analysis.md"), "utf8");
const planFile = () => readFile(path.join(folder, ".plinthwick/documents/plan/plan.md"), "utf8");
const planRevisions = () =>
  ada.rest.select(
    "project_document_revisions",
    `select=revision,content_hash,projection&project_id=eq.${projectId}&kind=eq.plan&order=revision`,
  );
const revisions = () =>
  ada.rest.select(
    "project_document_revisions",
    `select=revision,content_hash,projection,execution_id,planner_id&project_id=eq.${projectId}&kind=eq.analysis&order=revision`,
  );

before(async () => {
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  repo = await scratchRepository("plinthwick-document-road-");
  folder = repo.dir;
  // The documents' folder stays out of the project's history.
  await writeFile(path.join(folder, ".gitignore"), ".plinthwick/\n");
  await writeFile(path.join(folder, "README.md"), "Sito\n");
  // The project's own application: a dev server that answers with the message of the checked-out commit.
  await writeFile(
    path.join(folder, "package.json"),
    JSON.stringify({ name: "sito", scripts: { dev: "node server.cjs" } }),
  );
  await writeFile(path.join(folder, "server.cjs"), SERVER);
  await writeFile(path.join(folder, "message.txt"), "Sito principale\n");
  repo.git("add", ".");
  repo.git("commit", "-q", "-m", "Inizio");
  ada = await person("ada");
  const seeded = await projectWithAnalysisDraft(ada, draft, { scriptedAgent: true });
  projectId = seeded.projectId;
  const { analysisId } = seeded;
  await fetch(`${backend.url}/rest/v1/projects?id=eq.${projectId}`, {
    method: "PATCH",
    headers: ada.rest.headers,
    body: JSON.stringify({ git_enabled: true, git_primary_branch: "main" }),
  }).then((response) => assert.ok(response.ok, "git is on for the project"));
  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "document-road"),
    hostSettings: agentsScript(analysisId),
    prefix: "plinthwick-document-road-",
  });
  browser = await startBrowser();
  page = await browser.context.newPage();
  const place = { email: ada.email, password: ada.password, project: projectId, folder };
  await page.goto(`${served.pageUrl}?${new URLSearchParams(place)}`);
});

after(async () => {
  await browser?.close();
  await served?.stop();
  await repo?.remove();
});

describe("from the analysis to a started plan", () => {
  it("turns the draft into a structured analysis with its open decision", async () => {
    const pending = view().getByTestId("analysis-pending");
    await pending.waitFor({ timeout: 30_000 });
    await pending.getByLabel("Agente che prepara l’analisi").selectOption({ label: "Analista" });
    await pending.getByRole("button", { name: "Avvia analisi" }).click();

    const decision = page.getByTestId("decision-D1");
    await decision.getByText("In quale valuta sono i prezzi?").waitFor({ timeout: 60_000 });
    await view().getByText("analysis.md · Revisione 2").waitFor();
    assert.equal(await view().getByTestId("analysis-status").innerText(), "In attesa di decisioni");
    // The run's progress names the checkpoints it kept and how it ended.
    const progress = view().getByTestId("job-progress");
    await progress.getByText("Bozza del documento salvata").first().waitFor();
    await progress.getByText("Analisi pronta: ci sono decisioni da completare.").waitFor();

    // The classification found no architectural passage, so the same start went on to the analysis.
    const [classified, first] = await revisions();
    assert.deepEqual([classified.revision, classified.projection.status], [1, "draft"]);
    assert.equal(first.revision, 2);
    assert.equal(first.content_hash, sha256(await documentFile()), "the published file is the one the agent wrote");
    assert.equal(first.projection.requirements[0].id, "R1");
    assert.ok(first.execution_id, "the publication names the run's execution");
    const drafts = await ada.rest.select("project_document_drafts", `select=id&project_id=eq.${projectId}`);
    assert.deepEqual(drafts, [], "the checkpoints' draft is done once published");
    const [task] = await ada.rest.select(
      "tasks",
      `select=classification,operation,origin_key&project_id=eq.${projectId}&classification=eq.temporary`,
    );
    assert.equal(task.operation, "analysis_document");
  });

  it("incorporates the answer in a second run and leaves the analysis ready for the plan", async () => {
    const before = await revisions();
    const decision = page.getByTestId("decision-D1");
    await decision.getByRole("button", { name: "Consigliata: Euro" }).click();
    await view().getByRole("button", { name: "Applica e salva decisioni" }).click();
    await shows(view(), "analysis.md · Revisione 3", 60_000);
    assert.equal(await view().getByTestId("analysis-status").innerText(), "Pronta per il piano");

    const after = await revisions();
    assert.deepEqual(
      after.map((row) => [row.revision, row.projection.status]),
      [
        [1, "draft"],
        [2, "awaiting_decisions"],
        [3, "ready_for_planning"],
      ],
    );
    assert.deepEqual(
      [after[2].projection.decisions[0].status, after[2].projection.decisions[0].response],
      ["resolved", "Euro"],
    );
    assert.equal(after[2].projection.requirements[0].text, "Il menu mostra i prezzi in euro");
    assert.deepEqual(after.slice(0, 2), before, "the earlier revisions never change");
  });

  it("sets the plan up in four steps and writes it from the published analysis, once the gap it found is answered", async () => {
    const setup = planView().getByTestId("plan-setup");
    await inspectAndStartOn(setup, "Analista", START);
    await setup.getByRole("radio", { name: /Traguardi/ }).waitFor();
    await setup.getByRole("button", { name: "Continua" }).click();

    await setup.getByText("Passaggio 3 / 4").waitFor();
    const found = setup.getByTestId("setup-choice-0");
    assert.equal(await found.getByLabel("Nome della scelta").inputValue(), "Valuta");
    await found.getByText("Dall’analisi “i piatti con i prezzi”").waitFor();
    await setup.getByText("Serve un dominio proprio?").waitFor();
    // A value found in the analysis needs a reason once it is changed.
    await found.getByLabel("Valore").fill("Franchi");
    await setup.getByRole("button", { name: "Continua" }).click();
    await setup.getByText("Spiega perché cambi una scelta trovata nell’analisi.").waitFor();
    await found.getByLabel("Valore").fill("Euro");
    await setup.getByRole("button", { name: "Applica proposta" }).click();
    await setup.getByRole("button", { name: "Continua" }).click();

    await setup.getByText("Passaggio 4 / 4").waitFor();
    const generate = setup.getByRole("button", { name: "Genera piano" });
    assert.equal(await generate.isDisabled(), true, "nothing is generated before the choices are confirmed");
    await setup.getByRole("checkbox", { name: "Confermo le scelte del piano." }).click();
    await generate.click();

    // The planner stops on a gap: it comes back to the analysis as a blocking decision, and the draft waits for it.
    const waiting = planView().getByTestId("plan-draft-awaiting-analysis");
    await shows(waiting, "La pianificazione è in attesa delle decisioni.", 60_000);
    const gap = view().locator('[data-testid^="decision-plan_gap_"]');
    await gap.getByText(GAP.question).waitFor({ timeout: 30_000 });
    const [gapped] = (await revisions()).slice(-1);
    assert.deepEqual([gapped.revision, gapped.projection.status], [4, "awaiting_decisions"]);
    assert.deepEqual(
      gapped.projection.decisions
        .filter((item) => item.question === GAP.question)
        .map((item) => [item.decision_type, item.blocking, item.priority, item.related_acceptance_criteria_ids]),
      [["incomplete_requirement", true, "high", ["C1"]]],
    );
    await waiting.getByRole("button", { name: "Continua elaborazione" }).click();
    await waiting.getByText("Risolvi e applica le risposte alle decisioni nell’analisi prima di continuare.").waitFor();
    assert.equal(
      await waiting.getByRole("link", { name: "Torna alle decisioni dell’analisi" }).getAttribute("href"),
      `/projects/${projectId}/analysis?decision=next`,
    );

    await gap.getByRole("button", { name: "Tutti i 14 allergeni" }).click();
    await view().getByRole("button", { name: "Applica e salva decisioni" }).click();
    await shows(view(), "analysis.md · Revisione 5", 60_000);
    const [answered] = (await revisions()).slice(-1);
    assert.equal(answered.projection.requirements[0].text, ALLERGENS);
    await shows(waiting, "Le decisioni sono state risolte.", 30_000);
    await waiting.getByRole("button", { name: "Continua elaborazione" }).click();
    await shows(planView(), "Versione corrente · v1", 60_000);

    const [plan] = await planRevisions();
    const written = await planFile();
    assert.equal(plan.content_hash, sha256(written), "the published plan is the file the agent wrote");
    const [analysisRevision] = (await revisions()).slice(-1);
    assert.equal(plan.projection.analysis.revision, analysisRevision.projection.revision);
    assert.match(written, new RegExp(`"hash": "${analysisRevision.content_hash}"`), "it names the analysis it used");
    assert.equal(plan.projection.traceability[0].work_plan_id, plan.projection.id);
    assert.deepEqual(plan.projection.technicalSetup, {
      confirmed: true,
      decisions: [
        {
          field: "Valuta",
          value: "Euro",
          origin: "analysis",
          evidence: "i piatti con i prezzi",
          originalValue: "Euro",
          overrideReason: "",
        },
        { field: "Hosting", value: "Statico", origin: "ai", evidence: "", originalValue: "", overrideReason: "" },
      ],
    });
  });

  it("edits the plan into version 2, published from the plan file beside version 1", async () => {
    const [first] = await planRevisions();
    await planView().getByRole("button", { name: "Modifica piano" }).click();
    await planView().getByTestId("plan-edit-task-style").getByLabel("Titolo").fill("Stile del sito");
    await planView().getByText("Nuova versione in preparazione · v2").waitFor();
    await planView().getByRole("button", { name: "Rivedi modifiche" }).click();
    const dialog = page.getByTestId("plan-revision-dialog");
    await dialog.getByTestId("plan-change-task:style:title").waitFor();
    await dialog.getByLabel("Motivo della revisione").fill("Titolo più chiaro");
    await dialog.getByRole("button", { name: "Pubblica la nuova versione" }).click();
    await shows(planView(), "Versione corrente · v2", 30_000);

    const after = await planRevisions();
    assert.deepEqual(
      after.map((row) => row.revision),
      [1, 2],
    );
    assert.deepEqual(after[0], first, "the first published plan never changes");
    assert.equal(after[1].content_hash, sha256(await planFile()), "the new revision is the plan file as written");
    assert.equal(after[1].projection.phases[0].tasks[1].title, "Stile del sito");
    const versions = await ada.rest.select(
      "project_plans",
      `select=version,status,revision_note&project_id=eq.${projectId}&order=version`,
    );
    assert.deepEqual(
      versions.map((row) => [row.version, row.status, row.revision_note]),
      [
        [1, "draft", null],
        [2, "draft", "Titolo più chiaro"],
      ],
    );
  });

  it("shows the published plan file, and a requirement of the plan in the analysis", async () => {
    const published = planView().getByTestId("plan-published-markdown");
    await published.getByText("Piano pubblicato · Revisione 2").click();
    await published.getByText("Stile del sito").first().waitFor();
    assert.equal(await published.getByText("document:text").count(), 0, "the block delimiters are not shown");

    const requirements = planView().getByTestId("plan-requirements");
    await requirements.getByText("Requisiti · 1").click();
    const row = requirements.getByTestId("plan-requirement-R1");
    await row.getByText("Completa").waitFor();
    await row.getByRole("link", { name: "Apri requisito nell’analisi" }).click();
    await eventually(
      () => page.evaluate(() => document.activeElement?.getAttribute("data-requirement") ?? ""),
      (focused) => focused === "R1",
      "the requirement's passage in the analysis has the focus",
    );
    assert.match(await page.evaluate(() => document.activeElement?.textContent ?? ""), /Il menu mostra/);
  });

  it("asks the planner for a revision, which opens as an edit and is published once confirmed", async () => {
    const proposal = planView().getByTestId("plan-revision-proposal");
    await proposal.getByText("Aggiorna dalla revisione dell’analisi").waitFor();
    await proposal.getByRole("button", { name: "Proponi revisione del Work Plan" }).click();
    await shows(planView(), "Nuova versione in preparazione · v3", 60_000);
    assert.equal(
      await planView().getByTestId("plan-edit-task-style").getByLabel("Titolo").inputValue(),
      "Stile e colori del sito",
    );
    assert.equal((await planRevisions()).length, 2, "nothing is published before the person confirms");
    await planView().getByRole("button", { name: "Rivedi modifiche" }).click();
    const dialog = page.getByTestId("plan-revision-dialog");
    await dialog.getByTestId("plan-change-task:style:title").waitFor();
    await dialog.getByLabel("Motivo della revisione").fill("Proposta del planner");
    await dialog.getByRole("button", { name: "Pubblica la nuova versione" }).click();
    await shows(planView(), "Versione corrente · v3", 30_000);
    const [, , third] = await planRevisions();
    assert.equal(third.projection.phases[0].tasks[1].title, "Stile e colori del sito");
    assert.equal(third.content_hash, sha256(await planFile()), "the new revision is the plan file as written");
  });

  it("approves and starts the plan, whose actions the plan worker carries out", async () => {
    await planView().getByRole("button", { name: "Approva il piano" }).click();
    await eventually(
      () => page.getByTestId("plan-status").innerText(),
      (status) => status === "Approvato",
      "the plan is shown approved",
    );
    const phase = page.getByTestId("plan-phase-base");
    await phase.getByTestId("plan-phase-start").getByText(`Inizio previsto il ${START}`).click();
    await page.getByRole("dialog").getByRole("button", { name: "Avvia ora" }).click();
    await phase.getByText("Avvio richiesto").first().waitFor();

    const [{ root_task_id: rootTaskId }] = await ada.rest.select(
      "project_plans",
      `select=root_task_id&project_id=eq.${projectId}&order=version.desc&limit=1`,
    );
    const [root] = await eventually(
      () => ada.rest.select("tasks", `select=git_branch&id=eq.${rootTaskId}`),
      ([task]) => Boolean(task?.git_branch),
      "the plan worker made the plan's feature branch",
      60_000,
    );
    assert.match(repo.git("branch", "--list", root.git_branch), new RegExp(root.git_branch));
  });

  it("runs the final delivery at the commit the last phase verified, and gives the folder back on stop", async () => {
    const [plan] = await ada.rest.select(
      "project_plans",
      `select=id,version,root_task_id&project_id=eq.${projectId}&order=version.desc&limit=1`,
    );
    const [root] = await ada.rest.select("tasks", `select=git_branch&id=eq.${plan.root_task_id}`);
    // The phase's work, merged into the feature branch (checked out in the plan's worktree), never into main.
    const worktree = repo
      .git("worktree", "list", "--porcelain")
      .split("\n\n")
      .find((entry) => entry.includes(`branch refs/heads/${root.git_branch}`))
      ?.match(/^worktree (.+)$/m)?.[1];
    assert.ok(worktree, "the feature branch has its worktree");
    await writeFile(path.join(worktree, "message.txt"), "Consegna verificata\n");
    repo.git("-C", worktree, "commit", "-q", "-am", "Consegna");
    const head = repo.git("rev-parse", root.git_branch).trim();
    const release = page.getByTestId("plan-phase-base").getByTestId("plan-phase-release");
    await release.getByText("Consegna finale").waitFor();
    assert.equal(await release.getByRole("button", { name: "Run" }).count(), 0, "nothing verified, nothing to run");

    // What the plan worker writes once the phase's check passed at a commit.
    const report = { summary: "Il menu si apre.", checks: [], verifiedHead: head, planVersion: plan.version };
    const operator = operatorRest();
    const updated = await operator.update("project_plan_phases", `plan_id=eq.${plan.id}&phase_key=eq.base`, { report });
    if (!updated.length) {
      await operator.insert("project_plan_phases", {
        plan_id: plan.id,
        phase_key: "base",
        status: "active",
        repair_round: 0,
        report,
      });
    }
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("plinthwick-project-plan-changed", { detail: {} })));
    const run = release.getByRole("button", { name: "Run" });
    await run.waitFor({ timeout: 30_000 });
    assert.equal(await run.isEnabled(), true, "the folder is known, so the verified commit can be run");

    await run.click();
    const dialog = page.getByRole("dialog", { name: "Esecuzione applicazione" });
    await dialog.getByText(`Branch: ${root.git_branch}`, { exact: false }).waitFor({ timeout: 30_000 });
    const picker = dialog.getByRole("region", { name: "Scegli il comando di avvio" });
    await picker
      .getByRole("listitem")
      .first()
      .getByRole("button", { name: /^npm run dev/ })
      .click();
    const link = dialog.getByRole("log").getByRole("link", { name: /^http:\/\/127\.0\.0\.1:\d+\/$/ });
    await link.waitFor({ timeout: 30_000 });
    await dialog.locator('[data-phase="running"]').waitFor();
    assert.equal(await answer(await link.getAttribute("href")), "Consegna verificata\n", "the verified commit runs");
    assert.deepEqual(
      [repo.git("branch", "--show-current").trim(), repo.git("rev-parse", "HEAD").trim()],
      ["preview", head],
      "the folder is on the trial branch at the verified commit",
    );
    assert.equal(repo.git("rev-parse", "main").trim() === head, false, "main is left as it was");
    // Minimised, the run goes on, and the same button brings it back.
    await dialog.getByRole("button", { name: "Minimizza" }).click();
    await dialog.waitFor({ state: "detached" });
    await release.getByRole("button", { name: "Ripristina esecuzione" }).click();

    await dialog.getByRole("button", { name: "Stop" }).click();
    await dialog.locator('[data-phase="exited"]').waitFor({ timeout: 30_000 });
    assert.equal(await answer(await link.getAttribute("href")), null, "the server is gone");
    await eventually(
      async () => repo.git("branch", "--show-current").trim(),
      (branch) => branch === "main",
      "the folder is back on the primary branch",
    );
    await dialog.getByRole("button", { name: "Chiudi" }).click();
    await dialog.waitFor({ state: "detached" });
  });
  it("applies the analysis assistant's proposal for a picked passage as a new analysis revision", async () => {
    const before = await revisions();
    const assistant = view().getByTestId("analysis-assistant");
    await assistant.getByText("Intero documento · requisiti, criteri e decisioni").waitFor();
    const passage = view().getByTestId("analysis-document").locator(".group").filter({ hasText: "Il menu mostra" });
    await passage.getByRole("button", { name: "Chiedi all’AI su questo passaggio" }).click();
    await assistant
      .getByText(/Il menu mostra/)
      .first()
      .waitFor();
    await assistant.getByLabel("Proposta di modifica").check();
    await assistant.getByLabel("Assistente analisi").fill("Aggiungi gli allergeni");
    await assistant.getByLabel("Assistente analisi").press("Enter");
    const proposal = assistant.getByTestId("assistant-proposal-1");
    await shows(assistant, "Proposta 1 · Da verificare", 30_000);
    assert.equal((await revisions()).length, before.length, "a proposal changes nothing before it is applied");
    await proposal.getByRole("button", { name: "Applica proposta 1" }).click();
    await proposal.getByText("Proposta 1 · Applicata").waitFor({ timeout: 30_000 });
    const after = await revisions();
    assert.equal(after.length, before.length + 1);
    assert.match(JSON.stringify(after.at(-1).projection.functionalDocuments), /i prezzi e gli allergeni/);
    assert.deepEqual(after.slice(0, -1), before, "earlier revisions never change");
  });

  it("reviews the decisions in their context in a run of its own, published as the next revision", async () => {
    const before = await revisions();
    const side = view().getByTestId("analysis-side-panel");
    await side.getByRole("tab", { name: "Elaborazione" }).click();
    await side.getByRole("button", { name: "Rivedi decisioni nel contesto" }).click();
    const after = await eventually(
      () => revisions(),
      (rows) => rows.length === before.length + 1,
      "the reviewed analysis is published",
      60_000,
    ).catch(async (failure) => {
      throw new Error(`${failure.message.slice(0, 200)}\n${await view().innerText()}`);
    });
    const [decision] = after.at(-1).projection.decisions;
    assert.deepEqual([decision.review?.verdict, decision.status], ["confirmed", "resolved"]);
    assert.deepEqual(after.slice(0, -1), before, "earlier revisions never change");
  });
});
