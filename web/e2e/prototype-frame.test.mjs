// Prototypes in a real browser: the load check refuses documents whose
// scripts fail, a shown prototype's script runs without reaching the
// page, its storage or the local agent host, and the tour of an analysis
// document highlights each section in the prototype, opening the tab that
// hides one.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const RUNTIME_FAILED =
  "Il prototipo contiene errori JavaScript o non completa il caricamento. La versione precedente resta disponibile.";

let served;
let browser;

before(async () => {
  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "prototype-frame"),
    prefix: "plinthwick-prototype-",
  });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
});

describe("prototypes in a browser", () => {
  it("checks loading and keeps a prototype's script away from the page", async () => {
    const page = await browser.context.newPage();
    await page.goto(served.pageUrl);
    await page.waitForFunction(
      () => Object.keys(JSON.parse(document.querySelector("[data-testid=checks]").textContent)).length === 3,
    );
    const checks = JSON.parse(await page.getByTestId("checks").innerText());
    assert.deepEqual(checks, { loads: "ok", throws: RUNTIME_FAILED, rejects: RUNTIME_FAILED });
    await page.waitForFunction(() => document.querySelector("[data-testid=probe]").textContent !== "");
    const reached = JSON.parse(await page.getByTestId("probe").innerText());
    assert.deepEqual(reached, ["parent:blocked", "storage:blocked", "cookie:blocked", "fetch:blocked"]);
    assert.equal(await page.locator("iframe[title='Prototipo ostile']").getAttribute("sandbox"), "allow-scripts");
    await page.close();
  });

  it("tours the document's sections over the prototype, revealing a section behind its tab", async () => {
    const page = await browser.context.newPage();
    await page.goto(served.pageUrl);
    const wizard = page.getByTestId("prototype-doc-wizard");
    await wizard.getByRole("button", { name: "Avvia il wizard" }).click();
    const step = wizard.getByTestId("wizard-step");
    await step.getByText("Passaggio 1 di 3").waitFor();
    await step.getByText("La mappa mostra tutte le tappe insieme.").waitFor();
    const frame = page.frameLocator("iframe[title='Prototipo guidato']");
    await frame.locator("[data-doc-highlight='doc-1']").waitFor({ state: "attached" });

    await step.getByRole("button", { name: "Avanti" }).click();
    await step.getByText("Passaggio 2 di 3").waitFor();
    await frame.locator("[data-doc-highlight='doc-2']").waitFor({ state: "attached" });
    await frame.locator("form").waitFor();
    assert.equal(await step.getByText("Un solo modulo per posto e pagamento.").count(), 1);
    assert.equal(await step.getByText("Questa sezione non è visibile nel prototipo in questo momento.").count(), 0);
    await step.getByRole("button", { name: "Documentazione" }).click();
    await step.getByText("I posti.").waitFor();
    await page.close();
  });
});
