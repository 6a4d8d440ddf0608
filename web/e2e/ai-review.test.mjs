// The AI pre-review of a draft through the browser road: the scripted agent
// answers with a report in a code fence, which is read and shown with the
// repository it was made on; an answer without evidence is refused.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { scratchRepository } from "./scratchRepo.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));

const REPORT = {
  summary: "Il modulo di contatto esiste in parte.",
  existing: { status: "partial", detail: "Il modulo c'è ma non invia." },
  effort: { size: "small", detail: "Mezza giornata." },
  risks: [{ severity: "medium", detail: "Lo spam dei moduli pubblici." }],
  recommendations: ["Aggiungi un test dell'invio."],
  evidence: [{ path: "src/contact.html", detail: "Il modulo senza azione." }],
};

const SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      {
        match: "Contatti completi",
        steps: [
          { tool: "read_file", args: { path: "src/contact.html" } },
          { final: "```json\n" + JSON.stringify(REPORT) + "\n```" },
        ],
      },
      { match: "Contatti vaghi", steps: [{ final: JSON.stringify({ ...REPORT, evidence: [] }) }] },
    ],
  },
};

let served;
let browser;
let repo;

before(async () => {
  repo = await scratchRepository("plinthwick-ai-review-repo-");
  await writeFile(path.join(repo.dir, "contact.html"), "<form></form>\n");
  repo.git("add", ".");
  repo.git("commit", "-q", "-m", "Contatti");
  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "ai-review"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-ai-review-",
  });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
  await repo?.remove();
});

async function review(title) {
  const page = await browser.context.newPage();
  await page.goto(`${served.pageUrl}?cwd=${encodeURIComponent(repo.dir)}`);
  await page.getByLabel("Titolo").fill(title);
  await page.getByRole("button", { name: "Esegui prerevisione AI" }).click();
  return page;
}

describe("the AI pre-review of a draft", () => {
  it("shows the reviewer's report with the code it read", async () => {
    const page = await review("Contatti completi");
    const view = page.getByTestId("ai-review");
    await view.getByText("Il modulo di contatto esiste in parte.").waitFor({ timeout: 30_000 });
    await view.getByText("Parzialmente presente").waitFor();
    await view.getByText("Media: Lo spam dei moduli pubblici.").waitFor();
    const head = repo.git("rev-parse", "HEAD");
    await view.getByText(`Codice analizzato: main · ${head.slice(0, 12)}`).waitFor();
    assert.deepEqual(await view.getByRole("list", { name: "Evidenze" }).locator("code").allInnerTexts(), [
      "src/contact.html",
    ]);
    await page.close();
  });

  it("refuses a report that cites no evidence", async () => {
    const page = await review("Contatti vaghi");
    await page.getByRole("alert").waitFor({ timeout: 30_000 });
    assert.equal(
      await page.getByRole("alert").innerText(),
      "Il parere AI è incompleto o privo di evidenze dal codice. Riprova l’analisi.",
    );
    await page.close();
  });
});
