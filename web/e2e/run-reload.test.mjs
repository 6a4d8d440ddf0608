// A page reload while a task runs: the agent runtime kept in the page's
// store names the run, and the reloaded page follows it to its end through
// the host, or lets it go when the host no longer knows the session.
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
    turns: [{ match: "lavora", steps: [{ say: "Inizio." }, { sleep: 5000 }, { final: "Finito." }] }],
  },
};

let served;
let browser;

before(async () => {
  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "run-reload"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-run-reload-",
  });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
});

const status = (page) => page.getByRole("status");

describe("a page reload during a task run", () => {
  it("resumes the stored run and settles it through the workflow's finishing step", async () => {
    const page = await browser.context.newPage();
    await page.goto(served.pageUrl);
    await page.getByRole("button", { name: "Avvia" }).click();
    await status(page).getByText("running").waitFor();
    await page.reload();
    await status(page).getByText("resuming").waitFor();
    await status(page).getByText("finished t1: ok; running false").waitFor({ timeout: 30_000 });
    await page.reload();
    // Settled: nothing is left to resume.
    await status(page).getByText("idle").waitFor();
    assert.equal(await status(page).innerText(), "idle");
    await page.close();
  });

  it("lets a run go that the host no longer knows", async () => {
    const page = await browser.context.newPage();
    await page.goto(served.pageUrl);
    await page.evaluate(() => {
      const record = {
        projectId: "p1",
        projectName: "Sito",
        runningTaskId: "t1",
        runningTaskIds: ["t1"],
        sessionKey: "task:p1:t1:lost",
        sessionKeyByTaskId: { t1: "task:p1:t1:lost" },
      };
      localStorage.setItem("plinthwick-agent-runtime-v1", JSON.stringify([record]));
    });
    await page.reload();
    await status(page).getByText("gone; running false").waitFor({ timeout: 15_000 });
    await page.close();
  });
});
