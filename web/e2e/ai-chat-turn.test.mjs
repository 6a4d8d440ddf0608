// A project's AI chat turn through the browser road against one real
// backend: a question asked in the project's general chat is answered by
// the agent host's scripted agent, and question and answer reach a second
// page live, over realtime alone. In a task's chat a question mentioning an
// agent is answered by that agent, and its answer offers to reject the task
// in review.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, createPlainTask, newPerson } from "./backend.mjs";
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
      { match: "riassumi", steps: [{ final: "La pagina contatti è pronta per la review." }] },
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

async function openChat(extra = {}) {
  const page = await browser.context.newPage();
  const params = new URLSearchParams({ email: ada.email, password: ada.password, project: projectId, ...extra });
  await page.goto(`${served.pageUrl}?${params}`);
  if (extra.task) return { page, panel: page.getByRole("region", { name: "Chat agente" }) };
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

  it("lets the agent a task question mentions answer, and rejects the task in review from its answer", async () => {
    const agent = await ada.rest.rpc("create_account_agent", {
      p_account_id: ada.account.id,
      p_draft: { name: "Builder", provider: "scripted", model: "scripted" },
    });
    const { id: taskId } = await createPlainTask(ada.rest, {
      accountId: ada.account.id,
      projectId,
      name: "Pagina contatti",
      startDate: "2026-12-01",
      endDate: "2026-12-05",
      status: "revisione",
    });
    const { page, panel } = await openChat({ task: taskId });
    await panel.getByRole("button", { name: "Apri la chat della task" }).click({ timeout: 30_000 });
    const composer = panel.getByLabel("Messaggio all’agente");
    await composer.fill("@Bui");
    await panel.getByRole("option", { name: "Builder" }).waitFor();
    await composer.press("Enter");
    await composer.pressSequentially("riassumi lo stato");
    assert.equal(await composer.inputValue(), `@[Builder](${agent.id}) riassumi lo stato`);
    await composer.press("Control+Enter");

    const question = panel.locator('[data-role="user"]');
    await question.getByText("@Builder").waitFor({ timeout: 30_000 });
    const answer = panel.locator('[data-role="assistant"]');
    await answer.getByText("pronta per la review").waitFor({ timeout: 60_000 });
    // The mentioned agent answers in its own name, with its face.
    await answer.getByRole("img", { name: "Builder" }).waitFor();
    assert.match(await answer.innerText(), /Builder\s+La pagina contatti/);

    // The latest answer of a task in review offers to send it back.
    await answer.getByRole("button", { name: "Rigetta" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("textbox").fill("Manca il modulo di contatto.");
    await dialog.getByRole("button", { name: "Rigetta" }).click();
    await page.getByText("Task riportata in To do").waitFor();
    const [task] = await ada.rest.select("tasks", `select=status&id=eq.${taskId}`);
    assert.equal(task.status, "da_fare", "the task is back in the queue column");
    const comments = await ada.rest.select("task_comments", `select=content&task_id=eq.${taskId}`);
    assert.ok(comments.some((comment) => comment.content.endsWith("Manca il modulo di contatto.")));
    await page.close();
  });
});
