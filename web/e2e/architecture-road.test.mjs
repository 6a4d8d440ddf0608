// The architecture track of an analysis on real parts: the real backend, the
// agent host's deterministic agent writing the analysis in a real project
// folder, a real browser. The first run finds an architectural passage and
// stops for the person to choose it; the analysis is then generated without
// it, the passage waiting for the architecture grill. The grill is started
// into a separate document, its one decision answered and incorporated, and
// the grill completes; its document is then edited block by block. Every
// step is a published revision, and earlier ones stay as they were. Last,
// the prototype confirmed at a creative table on an earlier revision shows
// beside the analysis as outdated, and reworking it starts a table on the
// current revision.
import assert from "node:assert/strict";
import { createHash, randomUUID } from "node:crypto";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, newPerson as person, projectWithAnalysisDraft } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { inspectAndStartOn } from "./planSetup.mjs";
import { eventually } from "./waitFor.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const SOURCE_TEXT = "# Sito\nIl menu mostra i piatti con i prezzi.\nIl sito gira su un hosting statico.";
const QUOTE = "Il menu mostra i piatti con i prezzi.";
const STACK = "Il sito gira su un hosting statico.";
const sha256 = (text) => createHash("sha256").update(text).digest("hex");

const draft = {
  revision: 1,
  status: "draft",
  sources: [{ id: "source_text", filename: "analisi-progetto.md", text: SOURCE_TEXT }],
  sections: [],
  requirements: [],
  decisions: [],
};

const PLAN_START = "2027-01-04";
const PLAN_PHASES = [
  {
    key: "base",
    title: "Base del sito",
    goal: "Il menu con i prezzi",
    startDate: PLAN_START,
    endDate: "2027-01-15",
    acceptanceCriteria: ["Il menu si apre"],
    release: null,
    tasks: [
      {
        key: "menu",
        title: "Menu",
        description: "Scrivere la pagina del menu",
        inputs: [],
        deliverables: ["menu.html"],
        startDate: PLAN_START,
        endDate: "2027-01-15",
        acceptanceCriteria: ["menu.html mostra i prezzi"],
        dependsOnKeys: [],
        existingTaskId: null,
      },
    ],
  },
];
const planLinks = (analysisId) => [
  {
    analysis_id: analysisId,
    work_plan_id: "{{input.documentId}}",
    section_id: "section_source_text",
    requirement_id: "R1",
    acceptance_criteria_id: "C1",
    task_id: "menu",
    relationship_type: "implements",
    coverage: "complete",
  },
];
const planEdit = (old, replacement) => ({ tool: "edit_file", args: { path: "plan.md", old, new: replacement } });

// The deterministic agents, one turn per intent of the track, then the planner's.
function agentsScript(analysisId) {
  const review = [{ sourceId: "source_text", outcome: "analyzed", rationale: "Unica fonte del progetto." }];
  const passage = {
    id: "P1",
    title: "Hosting",
    sourceId: "source_text",
    startLine: 3,
    endLine: 3,
    quote: STACK,
    status: "proposed",
  };
  const requirement = {
    id: "R1",
    sectionId: "section_source_text",
    text: "Il menu mostra i prezzi",
    sourceQuote: QUOTE,
    evidence: [{ sourceId: "source_text", sourceHash: sha256(SOURCE_TEXT), startLine: 2, endLine: 2, quote: QUOTE }],
    acceptanceCriteria: [{ id: "C1", text: "Ogni piatto ha un prezzo" }],
  };
  const decision = {
    decision_id: "A1",
    analysis_id: analysisId,
    title: "Pubblicazione",
    description: "Il tipo di hosting statico non è scelto.",
    scope: "architecture",
    decision_type: "constraint",
    related_section_ids: ["section_source_text"],
    related_requirement_ids: [],
    related_acceptance_criteria_ids: [],
    question: "Su quale hosting statico si pubblica?",
    suggested_options: ["Pagine del repository", "Bucket"],
    recommended_option: "Pagine del repository",
    blocking: false,
    priority: "medium",
    status: "pending",
    rationale: "Serve per preparare il rilascio.",
    response: null,
    sourceQuote: STACK,
  };
  const architecture = [
    { sourceId: "source_text", text: "# Architettura\n\nIl sito è pubblicato dalle pagine del repository." },
  ];
  const edit = (old, replacement) => ({ tool: "edit_file", args: { path: "analysis.md", old, new: replacement } });
  const delivered = {
    final: JSON.stringify({
      complete: true,
      path: ".plinthwick/documents/analysis/analysis.md",
      reason: null,
      analysisGaps: [],
    }),
  };
  const intent = (name, steps) => ({
    match: ['"document":"analysis.md"', `"intent":"${name}"`],
    steps: [
      ...steps,
      edit('"sourceReview": []', `"sourceReview": ${JSON.stringify(review)}`),
      { tool: "checkpoint_document" },
      delivered,
    ],
  });
  return {
    defaultProvider: "scripted",
    scripted: {
      turns: [
        intent("classify", [
          edit('"architecturePassages": []', `"architecturePassages": ${JSON.stringify([passage])}`),
          edit('"architectureStatus": "none"', '"architectureStatus": "proposed"'),
        ]),
        intent("generate", [edit('"requirements": []', `"requirements": ${JSON.stringify([requirement])}`)]),
        intent("architecture", [edit('"decisions": []', `"decisions": ${JSON.stringify([decision])}`)]),
        intent("incorporate", [
          edit('"status": "answered"', '"status": "resolved"'),
          edit('"architectureDocuments": []', `"architectureDocuments": ${JSON.stringify(architecture)}`),
        ]),
        {
          match: '"currentSetup"',
          steps: [
            { final: { json: { summary: "Un sito statico.", constraints: [], suggestions: [], questions: [] } } },
          ],
        },
        {
          match: '"document":"plan.md"',
          steps: [
            planEdit('"phases": []', `"phases": ${JSON.stringify(PLAN_PHASES)}`),
            planEdit('"traceability": []', `"traceability": ${JSON.stringify(planLinks(analysisId))}`),
            { tool: "checkpoint_document" },
            {
              final: JSON.stringify({
                complete: true,
                path: ".plinthwick/documents/plan/plan.md",
                reason: null,
                analysisGaps: [],
              }),
            },
          ],
        },
      ],
    },
  };
}

let served;
let browser;
let page;
let folder;
let ada;
let projectId;

const pageAddress = () =>
  `${served.pageUrl}?${new URLSearchParams({ email: ada.email, password: ada.password, project: projectId, folder, name: "Sito" })}`;

const view = () => page.getByTestId("project-analysis-view");
const planView = () => page.getByTestId("project-plan-view");
const published = () =>
  ada.rest.select(
    "project_document_revisions",
    `select=revision,projection&project_id=eq.${projectId}&kind=eq.analysis&order=revision`,
  );
const statuses = async () =>
  (await published()).map((row) => [row.projection.status, row.projection.architectureStatus]);
/** Writes rows as the creative table's turns would, with the backend's service key. */
async function serviceInsert(table, row) {
  const key = process.env.PLINTHWICK_SERVICE_KEY;
  const response = await fetch(`${backendSettings().url}/rest/v1/${table}`, {
    method: "POST",
    headers: { apikey: key, Authorization: `Bearer ${key}`, "Content-Type": "application/json" },
    body: JSON.stringify(row),
  });
  assert.ok(response.ok, `${table}: ${await response.text()}`);
}

/** A prototype made and confirmed at a creative table started on the analysis revision. */
async function confirmPrototype(analysisId, revision) {
  const session = await ada.rest.rpc("office_start_analysis_brainstorming", {
    p_title: "Vetrina",
    p_agent_ids: [],
    p_project_id: projectId,
    p_analysis_id: analysisId,
    p_analysis_revision: revision,
  });
  const [materialId, versionId] = [randomUUID(), randomUUID()];
  const html = "<!doctype html><html><head><title>Vetrina</title></head><body><h1>Menu del giorno</h1></body></html>";
  const storagePath = `${ada.account.id}/${session.id}/${materialId}/${versionId}.html`;
  const upload = await fetch(`${backendSettings().url}/storage/v1/object/brainstorming-prototypes/${storagePath}`, {
    method: "POST",
    headers: { ...ada.rest.headers, "Content-Type": "text/html" },
    body: html,
  });
  assert.ok(upload.ok, await upload.text());
  const owner = { session_id: session.id, account_id: ada.account.id };
  await serviceInsert("brainstorming_materials", {
    id: materialId,
    ...owner,
    kind: "proposal",
    title: "Vetrina",
    prototype_version: 1,
  });
  await serviceInsert("brainstorming_prototype_versions", {
    id: versionId,
    material_id: materialId,
    ...owner,
    version: 1,
    title: "Vetrina",
    storage_path: storagePath,
    byte_size: html.length,
  });
  await ada.rest.rpc("office_confirm_brainstorming_prototype", { p_session_id: session.id });
  return session.id;
}

/** Waits for a text inside the page; on a time-out, says what the page showed instead. */
const shows = (text, timeout = 60_000) =>
  view()
    .getByText(text)
    .first()
    .waitFor({ timeout })
    .catch(async (failure) => {
      throw new Error(`${failure.message}\n${await view().innerText()}`);
    });

before(async () => {
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  folder = await mkdtemp(path.join(tmpdir(), "plinthwick-architecture-folder-"));
  ada = await person("ada");
  const seeded = await projectWithAnalysisDraft(ada, draft, { scriptedAgent: true });
  projectId = seeded.projectId;
  const { analysisId } = seeded;
  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "architecture-road"),
    hostSettings: agentsScript(analysisId),
    prefix: "plinthwick-architecture-road-",
  });
  browser = await startBrowser();
  page = await browser.context.newPage();
  await page.goto(pageAddress());
});

after(async () => {
  await browser?.close();
  await served?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

describe("the architecture track of an analysis", () => {
  it("stops after the first run for the person to choose the architectural passages", async () => {
    const pending = view().getByTestId("analysis-pending");
    await pending.waitFor({ timeout: 30_000 });
    await pending.getByLabel("Agente che prepara l’analisi").selectOption({ label: "Analista" });
    await pending.getByRole("button", { name: "Avvia analisi" }).click();
    const chooser = view().getByTestId("architecture-passages");
    await chooser.getByText("Riferimenti architetturali").waitFor({ timeout: 60_000 });
    await chooser.getByText(STACK).waitFor();
    assert.equal(await chooser.getByRole("checkbox", { name: "Seleziona tutti" }).isChecked(), true);
    assert.deepEqual(await statuses(), [["draft", "proposed"]], "the classification alone, nothing generated yet");
  });

  it("generates the analysis without the chosen passage, which waits for the grill", async () => {
    await view().getByRole("button", { name: "Analizza ora" }).click();
    const notice = view().getByTestId("architecture-notice");
    await notice.getByText("Architettura da decidere prima del piano.").waitFor({ timeout: 60_000 });
    // The way out of the grill goes back to the analysis page, the architecture still to decide.
    await notice.getByRole("button", { name: "Esci dal grill di architettura" }).click();
    await page.waitForURL((address) => address.pathname === `/projects/${projectId}/analysis`);
    const [, parked, generated] = await eventually(
      published,
      (rows) => rows.length === 3,
      "the analysis was generated after the choice",
      60_000,
    );
    assert.deepEqual(
      parked.projection.architecturePassages.map((p) => [p.id, p.status]),
      [["P1", "parked"]],
    );
    assert.deepEqual(
      [generated.projection.status, generated.projection.architectureStatus],
      ["ready_for_planning", "pending"],
    );
    assert.equal(generated.projection.requirements[0].id, "R1");
  });

  it("grills the architecture into a separate document and completes once its decision is incorporated", async () => {
    const before = await published();
    const notice = view().getByTestId("architecture-notice");
    const start = notice.getByRole("button", { name: "Avvia grill di architettura" });
    assert.equal(await start.isDisabled(), true, "the parked passage needs a place first");
    await notice.getByRole("radio", { name: "Documento separato (sezione in coda)" }).check();
    await start.click();
    await view()
      .getByTestId("architecture-grill")
      .getByRole("heading", { name: "Grill di architettura" })
      .waitFor({ timeout: 60_000 });
    const decision = page.getByTestId("decision-A1");
    await decision.getByText("Su quale hosting statico si pubblica?").waitFor({ timeout: 60_000 });

    await decision.getByRole("button", { name: "Consigliata: Pagine del repository" }).click();
    await view().getByRole("button", { name: "Applica e salva decisioni" }).click();
    await shows("Il sito è pubblicato dalle pagine del repository.");
    await view().getByTestId("architecture-document-source_text").waitFor();
    assert.equal(await view().getByTestId("architecture-grill").count(), 0);

    const after = await published();
    const last = after.at(-1).projection;
    assert.deepEqual(
      [last.status, last.architectureStatus, last.architecturePlacement],
      ["ready_for_planning", "complete", "separate"],
    );
    assert.deepEqual(
      [last.decisions[0].decision_id, last.decisions[0].status, last.decisions[0].response],
      ["A1", "resolved", "Pagine del repository"],
    );
    assert.ok(
      after.some((row) => row.projection.architectureStatus === "grilling"),
      "the grill was published while it ran",
    );
    assert.deepEqual(after.slice(0, before.length), before, "earlier revisions never change");

    // The separate architecture document is edited block by block, like the analysis.
    const section = view().getByTestId("architecture-document-source_text");
    await section.getByRole("button", { name: "Modifica questo passaggio" }).nth(1).click();
    const editor = section.getByRole("form", { name: "Modifica blocco Markdown" });
    await editor.getByRole("textbox").fill("Il sito è pubblicato dalle pagine del repository, con un dominio proprio.");
    await editor.getByRole("button", { name: "Salva" }).click();
    await editor.waitFor({ state: "detached", timeout: 30_000 });
    await section.getByText("con un dominio proprio.", { exact: false }).waitFor();
    const [edited] = await eventually(
      async () => (await published()).slice(-1).map((row) => row.projection),
      ([last]) => last.architectureDocuments[0].text.endsWith("con un dominio proprio."),
      "the edited architecture document is published",
    );
    assert.equal(
      edited.architectureDocuments[0].text,
      "# Architettura\n\nIl sito è pubblicato dalle pagine del repository, con un dominio proprio.",
    );
    assert.equal(edited.architectureStatus, "complete");
  });

  it("shows the prototype confirmed on an earlier revision as outdated, and reworks it on the current one", async () => {
    const [{ id: analysisId }] = await ada.rest.select("project_analyses", `select=id&project_id=eq.${projectId}`);
    const current = (await published()).at(-1).projection.revision;
    const confirmed = await confirmPrototype(analysisId, current - 1);
    await view().getByRole("tab", { name: "Prototipo" }).click();
    const tab = view().getByTestId("analysis-prototype");
    await tab
      .getByTestId("analysis-prototype-confirmed")
      .getByText(/Vetrina · v1/)
      .waitFor({ timeout: 30_000 });
    await tab
      .getByText(
        `L’analisi è cambiata dopo la conferma del prototipo (revisione ${current - 1}): rielaboralo sul tavolo.`,
      )
      .waitFor();
    await tab.frameLocator("iframe").getByText("Menu del giorno").waitFor();

    await tab.getByRole("button", { name: "Rielabora sul tavolo" }).click();
    await page.waitForURL(/\/dashboard\?creativeSession=/);
    const opened = new URL(page.url()).searchParams;
    assert.equal(opened.get("creativePrototype"), "1");
    assert.match(opened.get("creativeReturn") ?? "", /\?view=prototype$/);
    const [table] = await ada.rest.select(
      "brainstorming_sessions",
      `select=id,title,analysis_id,analysis_revision,status&id=eq.${opened.get("creativeSession")}`,
    );
    assert.notEqual(table.id, confirmed, "the table of the older revision is not reused");
    assert.deepEqual(
      [table.title, table.analysis_id, table.analysis_revision, table.status],
      ["Prototipo di Sito", analysisId, current, "active"],
    );
  });

  it("offers the choices the grill settled in the plan's setup, and the plan keeps them", async () => {
    await page.goto(pageAddress());
    const setup = planView().getByTestId("plan-setup");
    await inspectAndStartOn(setup, "Analista", PLAN_START);
    await setup.getByRole("button", { name: "Continua" }).click();

    await setup.getByText("Passaggio 3 / 4").waitFor();
    const settled = setup.getByTestId("setup-choice-0");
    assert.equal(await settled.getByLabel("Nome della scelta").inputValue(), "Pubblicazione");
    assert.equal(await settled.getByLabel("Valore").inputValue(), "Pagine del repository");
    await settled.getByText(`Dall’analisi “${STACK}”`).waitFor();
    await setup.getByRole("button", { name: "Continua" }).click();

    await setup.getByText("Passaggio 4 / 4").waitFor();
    await setup.getByRole("checkbox", { name: "Confermo le scelte del piano." }).click();
    await setup.getByRole("button", { name: "Genera piano" }).click();
    await planView()
      .getByText("Versione corrente · v1")
      .waitFor({ timeout: 60_000 })
      .catch(async (failure) => {
        throw new Error(`${failure.message}\n${await planView().innerText()}`);
      });
    const [plan] = await ada.rest.select(
      "project_document_revisions",
      `select=projection&project_id=eq.${projectId}&kind=eq.plan`,
    );
    assert.deepEqual(plan.projection.technicalSetup, {
      confirmed: true,
      decisions: [
        {
          field: "Pubblicazione",
          value: "Pagine del repository",
          origin: "analysis",
          evidence: STACK,
          originalValue: "Pagine del repository",
          overrideReason: "",
        },
      ],
    });
  });
});
