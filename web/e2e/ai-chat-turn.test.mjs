// A project's AI chat turn through the browser road against one real
// backend: a question asked in the project's general chat is answered by
// the agent host's scripted agent, and question and answer reach a second
// page live, over realtime alone.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, newPerson } from "./backend.mjs";
import { eventually, startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));

const SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      {
        match: "pagine ha il sito",
        steps: [{ say: "Il sito ha " }, { sleep: 300 }, { final: "Il sito ha **tre pagine**." }],
      },
    ],
  },
};

let served;
let browser;
let ada;
let projectId;

before(async () => {
  const backend = backendSettings();
  // The page talks to the suite's backend.
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  ada = await newPerson("ada");
  projectId = await ada.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: ada.account.id,
  });
  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "ai-chat-turn"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-ai-chat-turn-",
  });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
});

async function openChat() {
  const page = await browser.context.newPage();
  const params = new URLSearchParams({ email: ada.email, password: ada.password, project: projectId });
  await page.goto(`${served.pageUrl}?${params}`);
  const panel = page.getByRole("region", { name: "Chat AI di Sito" });
  await panel.getByRole("button", { name: "General", pressed: true }).waitFor({ timeout: 30_000 });
  return { page, panel };
}

describe("a project's AI chat turn", () => {
  it("answers a question through the agent, live in a second page", async () => {
    // The project had no chat: the first open made its general one.
    const asking = await openChat();
    const watching = await openChat();
    const composer = asking.panel.getByLabel("Messaggio all’agente");
    await composer.fill("Quante pagine ha il sito?");
    await composer.press("Control+Enter");
    assert.equal(await composer.inputValue(), "", "the sent text leaves the composer");

    const answer = watching.panel.locator('[data-role="assistant"]');
    await answer.getByText("tre pagine").waitFor({ timeout: 60_000 });
    assert.equal(await answer.locator("strong").innerText(), "tre pagine", "the answer is shown as Markdown");
    await watching.panel.locator('[data-role="user"]').getByText("Quante pagine ha il sito?").waitFor();
    await asking.panel.locator('[data-role="assistant"]').getByText("tre pagine").waitFor();
    assert.equal(await asking.panel.locator('[data-role="user"]').count(), 1, "the question shows once");

    const chats = await ada.rest.select("ai_chats", `select=id,kind&project_id=eq.${projectId}`);
    assert.deepEqual(
      chats.map((chat) => chat.kind),
      ["general"],
      "one general chat, though two pages opened the project",
    );
    const stored = await eventually(
      () => ada.rest.select("ai_messages", `select=role,content,metadata&chat_id=eq.${chats[0].id}&order=created_at`),
      (rows) => rows.some((row) => row.role === "assistant"),
      "the answer in the backend",
    );
    assert.equal(stored[0].role, "user");
    assert.equal(stored[0].metadata.user_sender.email, ada.email);
    await asking.page.close();
    await watching.page.close();
  });
});
