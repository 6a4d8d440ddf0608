// The run app on a real project folder: the page's run requests go to the
// agent host's HTTP program, which detects the project's own start command,
// runs it in a process group of its own and stops the whole group.
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));

// A development server that says where it listens and runs until stopped.
const SERVER = `
const http = require("node:http");
const server = http.createServer((_request, response) => response.end("hello from the project"));
server.listen(0, "127.0.0.1", () => console.log("ready on http://127.0.0.1:" + server.address().port + "/."));
`;

let served;
let browser;
let project;

before(async () => {
  project = await mkdtemp(path.join(tmpdir(), "plinthwick-run-app-"));
  const scripts = { dev: "node server.cjs", build: "true" };
  await writeFile(path.join(project, "package.json"), JSON.stringify({ name: "sito", scripts }));
  await writeFile(path.join(project, "server.cjs"), SERVER);
  served = await serveWithAgentHost({ pageDir: path.join(E2E_DIR, "run-app"), prefix: "plinthwick-run-app-" });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
  await rm(project, { recursive: true, force: true });
});

async function answers(url) {
  try {
    return (await fetch(url)).ok;
  } catch {
    return false;
  }
}

describe("the run app", () => {
  it("starts the project's dev server, shows its output with a link and stops it with its children", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${served.pageUrl}?cwd=${encodeURIComponent(project)}`);
    await page.getByRole("button", { name: "Run" }).click();

    const dialog = page.getByRole("dialog", { name: "Esecuzione applicazione" });
    const picker = dialog.getByRole("region", { name: "Scegli il comando di avvio" });
    await picker.waitFor();
    const suggested = picker.getByRole("listitem").first();
    assert.match(await suggested.getByRole("button").first().innerText(), /^npm run dev\s*Consigliato$/);
    await suggested.getByRole("button").first().click();

    const log = dialog.getByRole("log");
    const link = log.getByRole("link", { name: /^http:\/\/127\.0\.0\.1:\d+\/$/ });
    await link.waitFor({ timeout: 20000 });
    const address = await link.getAttribute("href");
    assert.ok(await answers(address), "the dev server answers while the run goes on");
    assert.equal(await dialog.locator('[data-phase="running"]').innerText(), "In esecuzione");

    // Minimised, the run stays reachable from the dock.
    await dialog.getByRole("button", { name: "Minimizza" }).click();
    await page.getByRole("button", { name: "Ripristina Sito" }).click();
    await dialog.getByRole("button", { name: "Stop" }).click();
    await dialog.locator('[data-phase="exited"]').waitFor({ timeout: 15000 });
    assert.equal(await answers(address), false, "the server is gone with its group");
    assert.ok((await log.innerText()).includes("Esecuzione fermata."));
    await page.close();
  });
});
