// The agent turn through the browser road: the page posts to "/__pi" on the
// web UI's own server (web/scripts/serve.mjs), which forwards it to the agent
// host's HTTP program (agent-host/http.mjs) running the built-in scripted
// agent; the streamed events drive the page's transcript.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));

const SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      {
        match: "racconta",
        steps: [
          { think: "Cerco le parole giuste." },
          { say: "Primo pezzo della risposta. " },
          // Long enough for a busy machine's browser to draw the first piece before the turn ends.
          { sleep: 3000 },
          { tool: "read_file", args: { path: "notes.txt" } },
          { say: "Secondo pezzo." },
          { final: "Primo pezzo della risposta. Secondo pezzo." },
        ],
      },
      {
        match: "rompi",
        steps: [{ say: "Ci provo…" }, { fail: "Il modello ha rifiutato la richiesta: quota esaurita (429)." }],
      },
    ],
  },
};

let served;
let browser;
let pageUrl;

before(async () => {
  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "agent-turn"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-agent-turn-",
  });
  pageUrl = served.pageUrl;
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
});

async function sendPrompt(message) {
  const page = await browser.context.newPage();
  await page.goto(pageUrl);
  await page.getByLabel("Messaggio").fill(message);
  await page.getByRole("button", { name: "Invia" }).click();
  return page;
}

describe("the agent turn in a browser", () => {
  it("streams the scripted agent's events into the transcript and ends with its answer", async () => {
    const page = await sendPrompt("racconta una storia");
    const transcript = page.getByRole("list", { name: "Trascrizione" });
    // The first piece is on screen while the agent is still working.
    const stateWithFirstPiece = await page.waitForFunction(() => {
      const list = document.querySelector('[aria-label="Trascrizione"]');
      if (!list?.textContent?.includes("Primo pezzo della risposta.")) return null;
      return document.querySelector('[data-testid="turn-state"]')?.textContent ?? "";
    });
    assert.equal(await stateWithFirstPiece.jsonValue(), "running");
    await page.getByRole("status").waitFor();
    assert.equal(await page.getByRole("status").innerText(), "Primo pezzo della risposta. Secondo pezzo.");
    const entries = await transcript
      .locator("li")
      .evaluateAll((items) => items.map((item) => [item.dataset.kind, item.textContent]));
    assert.deepEqual(entries, [
      ["text", "Primo pezzo della risposta. Secondo pezzo."],
      ["thinking", "Cerco le parole giuste."],
      ["toolError", "read_file: La cartella del run non è impostata."],
    ]);
    await page.close();
  });

  it("shows an agent's failure as its exact text", async () => {
    const page = await sendPrompt("rompi tutto");
    await page.getByRole("alert").waitFor();
    assert.equal(
      await page.getByRole("alert").innerText(),
      "Il modello ha rifiutato la richiesta: quota esaurita (429).",
    );
    assert.equal(await page.getByTestId("turn-state").innerText(), "failed");
    await page.close();
  });
});
