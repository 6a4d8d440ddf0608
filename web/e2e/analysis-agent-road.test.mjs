// The analysis agent on real parts: the real backend and its storage, the
// agent host with its deterministic agent editing the document file in a
// real project folder, a real browser. The agent's first run turns a draft
// into a structured analysis with one open decision, checkpointing the file
// as it goes; the answer to the decision is incorporated by a second run,
// which leaves the analysis ready for the plan. Every published revision is
// the file the agent wrote, and each earlier one stays as it was.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, newPerson as person } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";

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

// The deterministic analysis agent: it applies whichever of its edits fit
// the file it is given (a first run finds empty chapters, a later run an
// answered decision), checkpoints, and delivers.
function analystScript(analysisId) {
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
  const edit = (old, replacement) => ({ tool: "edit_file", args: { path: "analysis.md", old, new: replacement } });
  return {
    defaultProvider: "scripted",
    scripted: {
      turns: [
        {
          match: '"document":"analysis.md"',
          steps: [
            { activity: "Lettura delle fonti" },
            { tool: "read_file", args: { path: "resources/manifest.json" } },
            edit('"requirements": []', `"requirements": ${JSON.stringify([requirement])}`),
            { tool: "checkpoint_document" },
            edit('"decisions": []', `"decisions": ${JSON.stringify([decision])}`),
            edit('"status": "answered"', '"status": "resolved"'),
            edit(`Il menu mostra i prezzi\n\n${CLOSING}`, `Il menu mostra i prezzi in euro\n\n${CLOSING}`),
            edit('"sourceReview": []', `"sourceReview": ${JSON.stringify(review)}`),
            { tool: "checkpoint_document" },
            {
              final: JSON.stringify({
                complete: true,
                path: ".plinthwick/documents/analysis/analysis.md",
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

const view = () => page.getByTestId("project-analysis-view");
const documentFile = () => readFile(path.join(folder, ".plinthwick/documents/analysis/analysis.md"), "utf8");
const revisions = () =>
  ada.rest.select(
    "project_document_revisions",
    `select=revision,content_hash,projection,execution_id,planner_id&project_id=eq.${projectId}&kind=eq.analysis&order=revision`,
  );

before(async () => {
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  folder = await mkdtemp(path.join(tmpdir(), "plinthwick-analysis-agent-folder-"));
  ada = await person("ada");
  projectId = await ada.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: ada.account.id,
  });
  await ada.rest.rpc("create_account_agent", {
    p_account_id: ada.account.id,
    p_draft: { name: "Analista", provider: "scripted", model: "scripted" },
  });
  await ada.rest.rpc("save_project_analysis", {
    p_account_id: ada.account.id,
    p_project_id: projectId,
    p_document: draft,
    p_expected_revision: 0,
  });
  const [{ id: analysisId }] = await ada.rest.select("project_analyses", `select=id&project_id=eq.${projectId}`);
  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "analysis-road"),
    hostSettings: analystScript(analysisId),
    prefix: "plinthwick-analysis-agent-",
  });
  browser = await startBrowser();
  page = await browser.context.newPage();
  const place = { email: ada.email, password: ada.password, project: projectId, folder };
  await page.goto(`${served.pageUrl}?${new URLSearchParams(place)}`);
});

after(async () => {
  await browser?.close();
  await served?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

describe("the analysis agent", () => {
  it("turns the draft into a structured analysis with its open decision", async () => {
    const pending = view().getByTestId("analysis-pending");
    await pending.waitFor({ timeout: 30_000 });
    await pending.getByLabel("Agente che prepara l’analisi").selectOption({ label: "Analista" });
    await pending.getByRole("button", { name: "Avvia analisi" }).click();

    const decision = page.getByTestId("decision-D1");
    await decision.getByText("In quale valuta sono i prezzi?").waitFor({ timeout: 60_000 });
    await view().getByText("analysis.md · Revisione 1").waitFor();
    assert.equal(await view().getByTestId("analysis-status").innerText(), "In attesa di decisioni");
    // The run's progress names the checkpoints it kept and how it ended.
    const progress = view().getByTestId("job-progress");
    await progress.getByText("Bozza del documento salvata").first().waitFor();
    await progress.getByText("Analisi pronta: ci sono decisioni da completare.").waitFor();

    const [first] = await revisions();
    assert.equal(first.revision, 1);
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
    await view()
      .getByText("analysis.md · Revisione 2")
      .waitFor({ timeout: 60_000 })
      .catch(async (failure) => {
        throw new Error(`${failure.message}\n${await view().innerText()}`);
      });
    assert.equal(await view().getByTestId("analysis-status").innerText(), "Pronta per il piano");

    const after = await revisions();
    assert.deepEqual(
      after.map((row) => [row.revision, row.projection.status]),
      [
        [1, "awaiting_decisions"],
        [2, "ready_for_planning"],
      ],
    );
    assert.deepEqual(
      [after[1].projection.decisions[0].status, after[1].projection.decisions[0].response],
      ["resolved", "Euro"],
    );
    assert.equal(after[1].projection.requirements[0].text, "Il menu mostra i prezzi in euro");
    assert.deepEqual(after[0], before[0], "the earlier revision never changes");
  });
});
