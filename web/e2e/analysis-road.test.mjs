// A project's analysis on real parts: the real backend and its storage, the
// agent host writing the document file in a real project folder, a real
// browser. A draft made of a written text is read on the Analisi tab; a
// structured analysis with one open decision is published; rejecting the
// decision publishes the next revision ready for the plan; a passage edited
// on the page is written to the folder and published; concluding the
// analysis completes it, while every earlier revision stays as it was. The
// outline lists its headings; passages picked together go to the assistant.
// The address's "decision=next" leads to the open decision, and goes once
// none is left; text selected in a passage can be asked about.
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, newPerson as person, projectWithAnalysisDraft } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { eventually } from "./waitFor.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const SOURCE_TEXT = "# Sito\nIl menu mostra i piatti con i prezzi.\nLe foto arrivano dal fotografo.";
const QUOTE = "Il menu mostra i piatti con i prezzi.";

const draft = {
  revision: 1,
  status: "draft",
  sources: [{ id: "source_text", filename: "analisi-progetto.md", text: SOURCE_TEXT }],
  sections: [{ id: "section_source_text", sourceId: "source_text", title: "analisi-progetto.md", text: SOURCE_TEXT }],
  requirements: [],
  decisions: [],
};

// The analysis an agent run would hand over: a requirement quoted from the
// source and one open decision on it.
const structured = (analysisId, sourceHash) => ({
  ...draft,
  status: "awaiting_decisions",
  functionalDocuments: [
    { sourceId: "source_text", text: "# Sito\n\nIl menu mostra i piatti con i prezzi.\n\nLe foto sono del fotografo." },
  ],
  requirements: [
    {
      id: "R1",
      sectionId: "section_source_text",
      text: "Il menu mostra i prezzi",
      sourceQuote: QUOTE,
      evidence: [{ sourceId: "source_text", sourceHash, startLine: 2, endLine: 2, quote: QUOTE }],
      acceptanceCriteria: [{ id: "C1", text: "Ogni piatto ha un prezzo" }],
    },
  ],
  decisions: [
    {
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
    },
  ],
});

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
    `select=revision,content_hash,projection&project_id=eq.${projectId}&kind=eq.analysis&order=revision`,
  );

before(async () => {
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  folder = await mkdtemp(path.join(tmpdir(), "plinthwick-analysis-folder-"));
  ada = await person("ada");
  ({ projectId } = await projectWithAnalysisDraft(ada, draft));
  served = await serveWithAgentHost({ pageDir: path.join(E2E_DIR, "analysis-road"), prefix: "plinthwick-analysis-" });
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

describe("the analysis page", () => {
  it("reads a draft made of a written text", async () => {
    await view().getByTestId("analysis-status").getByText("Bozza").waitFor({ timeout: 30_000 });
    await view().getByText(QUOTE).waitFor();
    assert.equal(await view().getByRole("button", { name: "Genera analisi strutturata" }).count(), 1);
  });

  it("shows a published analysis with its open decision", async () => {
    const [{ id: analysisId }] = await ada.rest.select("project_analyses", `select=id&project_id=eq.${projectId}`);
    const sourceHash = await page.evaluate(async (text) => {
      const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
      return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
    }, SOURCE_TEXT);
    await page.evaluate((document) => window.seedAnalysis(document), structured(analysisId, sourceHash));
    await page.evaluate(() =>
      window.dispatchEvent(new CustomEvent("plinthwick-project-analysis-changed", { detail: {} })),
    );
    const decision = page.getByTestId("decision-D1");
    await decision.getByText("In quale valuta sono i prezzi?").waitFor();
    await decision.getByText("Requisito coinvolto").waitFor();
    await view().getByText("analysis.md · Revisione 1").waitFor();
    assert.equal(await view().getByTestId("analysis-status").innerText(), "In attesa di decisioni");
    assert.match(await documentFile(), /In quale valuta sono i prezzi\?/);
  });

  it("leads the address's next decision to the open one and focuses it", async () => {
    await page.evaluate(() => {
      history.pushState(null, "", `${location.pathname}${location.search}&decision=next`);
      window.dispatchEvent(new PopStateEvent("popstate"));
    });
    await eventually(
      () => page.evaluate(() => new URLSearchParams(location.search).get("decision")),
      (decision) => decision === "D1",
      "the address names the decision to answer next",
      60_000,
    );
    await eventually(
      () => page.evaluate(() => document.activeElement?.getAttribute("data-testid") ?? ""),
      (focused) => focused === "decision-D1",
      "the decision's card has the focus",
      60_000,
    );
  });

  it("publishes the next revision once the decision is rejected", async () => {
    const decision = page.getByTestId("decision-D1");
    await decision.getByRole("checkbox", { name: "Rifiuta questa decisione" }).check();
    await decision.getByLabel("Motivazione del rifiuto").fill("I prezzi non si mostrano");
    await view().getByRole("button", { name: "Applica e salva decisioni" }).click();
    await view().getByText("analysis.md · Revisione 2").waitFor();
    assert.equal(await view().getByTestId("analysis-status").innerText(), "Pronta per il piano");
    assert.equal(await page.getByTestId("decision-D1").count(), 0);
    // No open decision is left for the address to lead to.
    await eventually(
      () => page.evaluate(() => new URLSearchParams(location.search).has("decision")),
      (named) => !named,
      "the address no longer names a decision",
      60_000,
    );
    const published = await revisions();
    assert.deepEqual(
      published.map((row) => [row.revision, row.projection.status]),
      [
        [1, "awaiting_decisions"],
        [2, "ready_for_planning"],
      ],
    );
    assert.deepEqual(
      [published[1].projection.decisions[0].status, published[1].projection.decisions[0].response],
      ["rejected", "I prezzi non si mostrano"],
    );
  });

  it("writes an edited passage to the folder and publishes it, then concludes the analysis", async () => {
    const before = await revisions();
    await view().getByRole("button", { name: "Modifica questo passaggio" }).nth(2).click();
    const editor = view().getByRole("form", { name: "Modifica blocco Markdown" });
    await editor.getByRole("textbox").fill("Le foto sono del fotografo del ristorante.");
    await editor.getByRole("button", { name: "Salva" }).click();
    await view().getByText("analysis.md · Revisione 3").waitFor();
    await view().getByText("Le foto sono del fotografo del ristorante.").waitFor();
    assert.match(await documentFile(), /Le foto sono del fotografo del ristorante\./);

    // With its requirements found the side opens on the assistant; the workflow is the other tab.
    const side = view().getByTestId("analysis-side-panel");
    assert.equal(await side.getByRole("tab", { name: "Assistente" }).getAttribute("aria-selected"), "true");
    await side.getByRole("button", { name: "Chiudi pannello" }).click();
    assert.equal(await side.getByRole("tabpanel").count(), 0, "a closed panel leaves only its tabs");
    await side.getByRole("tab", { name: "Elaborazione" }).click();
    await view().getByRole("button", { name: "Concludi l’analisi" }).click();
    await eventually(
      () => view().getByTestId("analysis-status").innerText(),
      (status) => status === "Completata",
      "the analysis is shown completed",
    );
    const after = await revisions();
    assert.deepEqual(
      after.map((row) => row.revision),
      [1, 2, 3, 4],
    );
    assert.equal(after[3].projection.status, "completed");
    assert.equal(
      after[2].projection.functionalDocuments[0].text,
      "# Sito\n\nIl menu mostra i piatti con i prezzi.\n\nLe foto sono del fotografo del ristorante.",
    );
    // Earlier revisions never change.
    assert.deepEqual(after.slice(0, 2), before);
  });

  it("outlines the document, and hands several picked passages to the assistant", async () => {
    await view().getByRole("button", { name: "Struttura" }).click();
    const outline = view().getByTestId("analysis-outline");
    await outline.getByText("0 decisioni da risolvere").waitFor();
    await outline.getByRole("button", { name: "1 Sito" }).click();
    await page.keyboard.press("Escape");
    await outline.waitFor({ state: "detached" });

    const pickButtons = view().getByRole("button", { name: "Seleziona passaggio" });
    await pickButtons.nth(0).click();
    await pickButtons.nth(2).click({ modifiers: ["Shift"] });
    const toolbar = view().getByTestId("analysis-picks");
    await toolbar.getByText("3 selezionati").waitFor();
    await page.keyboard.press("Escape");
    await toolbar.waitFor({ state: "detached" });

    // The workflow tab was left open: asking opens the assistant with the picks as its context.
    const side = view().getByTestId("analysis-side-panel");
    await side.getByRole("tab", { name: "Elaborazione" }).click();
    assert.equal(await side.getByRole("button", { name: "Rivedi decisioni nel contesto" }).count(), 1);
    await pickButtons.nth(1).click();
    await pickButtons.nth(2).click();
    await toolbar.getByText("2 selezionati").waitFor();
    await toolbar.getByRole("button", { name: "Proponi modifica" }).click();
    const assistant = view().getByTestId("analysis-assistant");
    await assistant.getByText("analisi-progetto.md · Il menu mostra i piatti", { exact: false }).waitFor();
    assert.match(await assistant.innerText(), /analisi-progetto\.md · Le foto sono del fotografo/);
    assert.equal(await assistant.getByRole("radio", { name: "Proposta di modifica" }).isChecked(), true);
    assert.equal(await toolbar.count(), 0, "the picks are handed over");
  });

  it("asks about text selected inside a passage", async () => {
    const select = (length) =>
      page.evaluate((count) => {
        const block = [...document.querySelectorAll("[data-block-start]")].find((item) =>
          item.textContent.includes("Il menu mostra"),
        );
        const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
        let node = walker.nextNode();
        while (node && !node.textContent.includes("menu mostra")) node = walker.nextNode();
        const start = node.textContent.indexOf("menu mostra");
        const range = document.createRange();
        range.setStart(node, start);
        range.setEnd(node, start + count);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        node.parentElement.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
      }, length);
    const ask = view().getByTestId("analysis-selection-ask");
    await select(3);
    assert.equal(await ask.count(), 0, "three characters are too few to ask about");
    await select(20);
    await ask.click();
    const assistant = view().getByTestId("analysis-assistant");
    await assistant.getByText("«menu mostra i piatti»", { exact: false }).waitFor();
    await ask.waitFor({ state: "detached" });
  });
});
