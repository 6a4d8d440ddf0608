// Prototypes in a real browser: the load check refuses documents whose
// scripts fail, and a shown prototype's script runs without reaching the
// page, its storage or the local agent host.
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
});
