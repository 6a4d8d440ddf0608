// A task's agent work through the browser road, in a real git folder: the
// page records the turn like the project chat does and checks with git
// snapshots that an agent claiming to be done really changed a file.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";
import { scratchRepository } from "./scratchRepo.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));

// The scripted agent has no write tool: while it "edits" (a long pause
// after it says so) the test changes the file, as the agent's tool would.
const SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      {
        match: "aggiorna",
        steps: [
          { say: "Modifico notes.txt." },
          { sleep: 6000 },
          { tool: "read_file", args: { path: "notes.txt" } },
          { final: "Fatto: notes.txt aggiornato." },
        ],
      },
      { match: "dichiara", steps: [{ final: "Ho aggiornato tutto." }] },
    ],
  },
};

let served;
let browser;
let repo;

let git;

before(async () => {
  repo = await scratchRepository("plinthwick-task-turn-repo-");
  git = repo.git;
  await writeFile(path.join(repo.dir, "notes.txt"), "prima\n");
  git("add", ".");
  git("commit", "-q", "-m", "Notes");
  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "task-turn"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-task-turn-",
  });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
  await repo?.remove();
});

async function startWork(message) {
  const page = await browser.context.newPage();
  await page.goto(`${served.pageUrl}?cwd=${encodeURIComponent(repo.dir)}`);
  await page.getByLabel("Messaggio").fill(message);
  await page.getByRole("button", { name: "Invia" }).click();
  return page;
}

async function chat(page) {
  return page
    .getByRole("list", { name: "Chat" })
    .locator("li")
    .evaluateAll((items) => items.map((item) => [item.dataset.role, item.textContent]));
}

describe("a task's agent work in a real git folder", () => {
  it("passes the work check when the folder changed and records the transcript", async () => {
    git("checkout", "-q", "--", ".");
    const page = await startWork("aggiorna le note");
    // The request is recorded once the baseline snapshot was taken; the
    // agent then pauses for six seconds before it finishes.
    await page.getByRole("list", { name: "Chat" }).getByText("aggiorna le note").waitFor();
    await writeFile(path.join(repo.dir, "notes.txt"), "dopo\n");
    await page.getByRole("status").waitFor({ timeout: 30_000 });
    assert.equal(await page.getByRole("status").innerText(), "Fatto: notes.txt aggiornato.");
    const messages = await chat(page);
    // What the agent said before its final answer is kept as its own message.
    assert.deepEqual(messages, [
      ["user", "aggiorna le note"],
      ["assistant", "Modifico notes.txt."],
      ["assistant", "Fatto: notes.txt aggiornato."],
    ]);
    await page.close();
  });

  it("catches an agent that claims work but changed nothing, after two corrective turns", async () => {
    git("checkout", "-q", "--", ".");
    const page = await startWork("dichiara di aver finito");
    await page.getByRole("alert").waitFor({ timeout: 30_000 });
    assert.equal(
      await page.getByRole("alert").innerText(),
      "L’agente ha dichiarato di aver finito ma non ha modificato nessun file (3 tentativi). La task resta da rivedere.",
    );
    const messages = await chat(page);
    assert.deepEqual(
      messages.map(([role]) => role),
      ["user", "assistant", "assistant", "assistant"],
    );
    assert.equal(messages[1][1], "Ho aggiornato tutto.");
    assert.match(messages[2][1], /^Ricevuto: Rispondi all’utente in italiano\./);
    await page.close();
  });
});
